// The popup: the page's title, URL and selected text, the catalogue's
// categories and key terms, and the answer of the program, which keeps the
// catalogue (through the browser's native messaging, never a network port).
const api = globalThis.browser ?? chrome;
const HOST = "org.koral.koral";

const $ = (id) => document.getElementById(id);
const query = new URLSearchParams(location.search);
let duplicateId = "";

function ask(message) {
  return api.runtime.sendNativeMessage(HOST, message).catch((e) => ({
    ok: false,
    error: "Koral cannot be reached: " + (e && e.message ? e.message : e) +
      ". Run \"koral --install-browser-host\" once, then open this again.",
  }));
}

function say(text, kind) {
  const status = $("status");
  status.textContent = text;
  status.className = kind || "";
}

function fill(select, names) {
  for (const name of names || []) {
    const option = document.createElement("option");
    option.value = name;
    option.textContent = name;
    select.append(option);
  }
}

function showDuplicates(records) {
  const box = $("duplicate");
  if (!records || records.length === 0) {
    box.hidden = true;
    $("anyway-row").hidden = true;
    $("anyway").checked = false;
    duplicateId = "";
    return;
  }
  const names = records.map((r) => r.describe).join(", ");
  $("duplicate-text").textContent = "This URL is already in the catalogue: " + names + ".";
  const item = records.find((r) => r.kind === "item");
  duplicateId = item ? item.id : "";
  $("open").hidden = !duplicateId;
  box.hidden = false;
  $("anyway-row").hidden = false;
}

async function check() {
  const url = $("url").value.trim();
  if (!url) return showDuplicates([]);
  const answer = await ask({ type: "check", url });
  if (answer.ok) showDuplicates(answer.duplicates);
  else say(answer.error, "error");
}

async function theTab() {
  if (query.has("tab")) return api.tabs.get(Number(query.get("tab")));
  const [tab] = await api.tabs.query({ active: true, currentWindow: true });
  return tab;
}

async function selectedText(tab) {
  if (query.has("text")) return query.get("text");
  try {
    const [result] = await api.scripting.executeScript({
      target: { tabId: tab.id },
      func: () => String(getSelection()),
    });
    return result && typeof result.result === "string" ? result.result : "";
  } catch (e) {
    return ""; // pages of the browser itself give none
  }
}

async function start() {
  const tab = await theTab();
  if (tab) {
    $("title").value = (tab.title || "").slice(0, 200);
    $("url").value = tab.url || "";
    $("description").value = (await selectedText(tab)).trim().slice(0, 1000);
  }
  const lists = await ask({ type: "lists" });
  if (lists.ok) {
    fill($("category"), lists.categories);
    fill($("keyterm"), lists.keyTerms);
  } else {
    say(lists.error, "error");
  }
  await check();
  $("title").focus();
}

$("url").addEventListener("change", check);

$("item").addEventListener("submit", async (event) => {
  event.preventDefault();
  $("save").disabled = true;
  say("Saving…");
  const answer = await ask({
    type: "save",
    title: $("title").value,
    url: $("url").value,
    description: $("description").value,
    category: $("category").value,
    keyTerm: $("keyterm").value,
    followUp: $("followup").value,
    important: $("important").checked,
    saveAnyway: $("anyway").checked,
  });
  $("save").disabled = false;
  if (answer.ok) {
    say("Saved in the catalogue as item " + answer.id + ".", "done");
    showDuplicates([]);
    return;
  }
  if (answer.duplicates) showDuplicates(answer.duplicates);
  say(answer.error, "error");
});

$("open").addEventListener("click", async () => {
  const answer = await ask({ type: "open", id: duplicateId });
  if (answer.ok) say("Koral shows the catalogue: the item is " + duplicateId + ".", "done");
  else say(answer.error, "error");
});

$("close").addEventListener("click", () => window.close());

start();
