"use strict";
// What the page's scripts draw with: an element of attributes ("class",
// "text" or any other) and children, a note in the page's language, a byte
// in hex, a list of texts, and a command's lines.
const Parts = (() => {
  const { t } = Words;

  function element(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes)) {
      if (key === "class") node.className = value;
      else if (key === "text") node.textContent = value;
      else node.setAttribute(key, value);
    }
    node.append(...children);
    return node;
  }

  const hex = (byte) => "0x" + byte.toString(16).padStart(2, "0");

  function renderList(items, className) {
    const list = element("ul", { class: className });
    for (const item of items) list.append(element("li", { text: item }));
    return list;
  }

  // A command's lines, each marked with its stream, its complaints as such.
  function renderMessages(lines, list) {
    list.replaceChildren();
    for (const line of lines) {
      const item = element("li", { class: line.stream, text: line.text });
      if (line.stream === "stderr") {
        item.prepend(element("span", { class: "stream", text: t("page:error") }));
      }
      list.append(item);
    }
    if (!lines.length) list.append(element("li", { text: t("page:none") }));
  }

  return { element, said: Words.said, hex, renderList, renderMessages };
})();
