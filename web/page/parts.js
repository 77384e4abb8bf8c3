"use strict";
// What the page's scripts draw with: an element of attributes ("class",
// "text" or any other) and children, any value of the report as words, the
// keys of an object that have no place of their own, a list of values, and
// a command's lines.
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

  // Any value of the report as words: a note by its text, a list by its
  // items, an object by its keys.
  function textOf(value) {
    if (value === null || value === undefined) return t("page:none-value");
    if (typeof value === "boolean") return value ? t("page:yes") : t("page:no");
    if (typeof value !== "object") return String(value);
    if (Array.isArray(value)) return value.length ? value.map(textOf).join(", ") : t("page:none-value");
    if (typeof value.text === "string") return Words.note(value);
    return Object.entries(value).map(([key, item]) => `${key} ${textOf(item)}`).join(", ");
  }

  const hex = (byte) => "0x" + byte.toString(16).padStart(2, "0");
  const labelOf = (key) => key.replace(/_/g, " ");

  // The keys that have no place of their own, under their names.
  function otherFacts(object, placed) {
    return Object.entries(object).filter(([key, value]) => !placed.has(key) && value !== null)
      .map(([key, value]) => [labelOf(key), textOf(value)]);
  }

  function renderList(items, className) {
    const list = element("ul", { class: className });
    for (const item of items) list.append(element("li", { text: textOf(item) }));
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

  return { element, textOf, hex, otherFacts, renderList, renderMessages };
})();
