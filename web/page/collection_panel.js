"use strict";
// A collection of images at once (several chosen or dropped, or a ZIP file of
// many), as d88info --summary --hash IMAGE... reports them
// (D88Engine.summary): a card an image with the summary's columns, named as
// its first line names them, the SHA-256 values as d88info gives them, the
// TSV to download, and any image's full view. The section's data-state says
// where the last collection stands: "empty", "working", then "done" or
// "error".
const CollectionPanel = (() => {
  const { t } = Words;
  const { element, renderMessages } = Parts;
  const byId = (id) => document.getElementById(id);
  const section = byId("task-collection");
  const names = byId("collection-names");
  const state = byId("collection-status");
  const result = byId("collection-result");
  const cards = byId("collection-cards");
  const errors = byId("collection-errors");

  let last = null;  // {images, summary}
  let said = ["page:collection-none"];
  let open = () => {};  // shows an image in full, as page.js sets it

  function setState(name, words, alert = false) {
    section.dataset.state = name;
    said = words;
    state.textContent = t(...words);
    state.setAttribute("role", alert ? "alert" : "status");
  }

  // A column's label in the page's words, or its own name.
  const label = (column) => {
    const words = t(`summary:${column}`);
    return words === `summary:${column}` ? column : words;
  };

  // A column's value: the kinds of disk in the page's words, other lists
  // parted as the language parts them, a list of digests one a line.
  function value(column, text) {
    const items = text.split(",");
    if (/sha256$/.test(column) && items.length > 1) {
      return element("dd", {}, element("ul", { class: "column-items" },
        ...items.map((item) => element("li", { text: item }))));
    }
    const kind = (item) => (t(`kind:${item}`) === `kind:${item}` ? item : t(`kind:${item}`));
    return element("dd", { text: (column === "kinds" ? items.map(kind) : items).join(Words.between()) });
  }

  function card(header, row, image) {
    const fields = row.line.split("\t");
    // The digests, long as they are, fold under a heading of their own.
    const list = element("dl", { class: "facts summary-facts" });
    const digests = element("dl", { class: "facts summary-facts" });
    header.forEach((column, i) => {
      if (i === 0) return;
      (/sha256$/.test(column) ? digests : list).append(element("div", {},
        element("dt", { text: label(column) }), value(column, fields[i] || "")));
    });
    const button = element("button", { type: "button", text: t("page:collection-open", row.name) });
    button.addEventListener("click", () => open(image.name, image.bytes, last.from));
    const item = element("li", { class: "summary-card", "data-line": row.line },
      element("h3", { text: fields[0] }), list);
    if (digests.childElementCount) {
      item.append(element("details", {}, element("summary", { text: t("page:collection-digests") }), digests));
    }
    item.append(button);
    return item;
  }

  function draw() {
    if (!last) return;
    const { images, summary } = last;
    const header = summary.lines[0].text.split("\t");
    cards.replaceChildren(...summary.rows.map((row, i) => card(header, row, images[i])));
    renderMessages(summary.lines.filter((line) => line.stream === "stderr"), errors);
    errors.hidden = !summary.lines.some((line) => line.stream === "stderr");
  }

  async function take(files) {
    if (!files.length) return;
    names.dataset.chosen = "yes";
    names.textContent = files.map((file) => file.name).join(Words.between());
    result.hidden = true;
    setState("working", ["page:reading", names.textContent]);
    try {
      const images = [];
      for (const file of files) {
        const bytes = new Uint8Array(await file.arrayBuffer());
        images.push(...((await Archive.unpacked(file.name, bytes)) || [{ name: file.name, bytes }]));
      }
      const summary = await D88Engine.summary(images, true);
      last = { images, summary, from: files.length === 1 && images.length > 1 ? files[0].name : null };
      draw();
      result.hidden = false;
      setState("done", ["page:collection-done", images.length, summary.status,
        t(`info_status:${summary.status}`)]);
    } catch (error) {
      setState("error", ["page:cannot-read", names.textContent, error.message || error], true);
    }
  }

  byId("collection-tsv").addEventListener("click", () => {
    if (!last) return;
    const text = last.summary.lines.filter((line) => line.stream === "stdout")
      .map((line) => `${line.text}\n`).join("");
    Downloads.save("summary.tsv", text, "text/tab-separated-values");
  });

  function speak() {
    state.textContent = t(...said);
    draw();
  }

  return { take, speak, opener: (show) => { open = show; } };
})();
