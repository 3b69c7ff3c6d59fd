-- The help window finds a section by the name of an anchor: every heading
-- and span with an identifier also carries <a name="..."> around its text.
local function named(el)
  if el.identifier ~= nil and el.identifier ~= '' then
    el.content:insert(1, pandoc.RawInline('html', '<a name="' .. el.identifier .. '">'))
    el.content:insert(pandoc.RawInline('html', '</a>'))
  end
  return el
end

return { { Header = named, Span = named } }
