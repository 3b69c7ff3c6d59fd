// The context menu's "Save to Koral": the popup in a small window of its
// own, on the tab the menu was opened on.
const api = globalThis.browser ?? chrome;

api.runtime.onInstalled.addListener(() => {
  api.contextMenus.create({
    id: "save-to-koral",
    title: "Save to Koral",
    contexts: ["page", "selection"],
  });
});

api.contextMenus.onClicked.addListener((info, tab) => {
  if (info.menuItemId !== "save-to-koral" || !tab) return;
  const query = new URLSearchParams({ tab: String(tab.id) });
  if (info.selectionText) query.set("text", info.selectionText);
  api.windows.create({
    url: api.runtime.getURL("popup.html?" + query.toString()),
    type: "popup",
    width: 460,
    height: 600,
  });
});
