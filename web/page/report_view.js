"use strict";
// The page's view of d88info's report, as the WebAssembly's form gives it
// (ReportForm): the file's line and notice, the legend, and each disk or run
// of disks (DiskView) with its map (MapView).
const ReportView = (() => {
  // Every word comes from the C++'s table through Words, in the page's
  // language.
  const { t, tn } = Words;
  const { element, said } = Parts;

  // The file as d88info's first line gives it: its name, size and disks,
  // counted as d88info counts them (at offsets of their own, zero padding
  // apart).
  function fileLine(view, name) {
    const count = view.distinctDisks;
    let disks = count === 0 ? t("page:no-disk") : tn("page:disks", count);
    if (view.zeroPadding) disks = t(count === 0 ? "page:only-padding" : "page:then-padding", disks);
    if (view.size < 0) return t("page:file-line-stream", name, disks);
    return t("page:file-line", name, view.size, disks);
  }

  // What stands out about the file as a whole, such as that it is no D88
  // image at all, or could not be read in full: a notice of its own, or null.
  function renderNotice(view) {
    const lines = view.notes.map(said);
    if (view.readError) lines.push(t("page:read-error"));
    if (!lines.length) return null;
    return element("div", { class: "notice", role: "note", "aria-label": t("page:about-file") },
      element("p", {}, element("strong", { text: t("page:note") }), lines[0]),
      ...lines.slice(1).map((line) => element("p", { text: line })));
  }

  function render(view, name, container, tip) {
    MapView.wire(container, tip);
    MapView.useWords();
    container.replaceChildren();
    if (!view) return;
    container.append(element("div", { class: "summary" }, element("p", { text: fileLine(view, name) })));
    const legend = MapView.renderLegend(view);
    if (legend) container.append(legend);
    container.append(...view.disks.map(DiskView.renderDisk));
  }

  return { render, renderNotice };
})();
