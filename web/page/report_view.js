"use strict";
// The page's view of d88info's report (the document of d88info --json): the
// file's line and notice, the legend, and each disk (DiskView) with its map
// (MapView). Everything the page shows of the report is drawn through here. Keys that it has no words for
// are still shown, under their own names, so that a newer report loses
// nothing.
const ReportView = (() => {
  // Every word comes from the C++'s table through Words, in the page's
  // language.
  const { t, tn } = Words;
  const { element, textOf, otherFacts } = Parts;

  // The keys of the document and of its result that have a place of their own.
  const kPlacedInDocument = new Set(["schema", "path", "size", "notes", "disks", "result"]);
  const kPlacedInResult = new Set(["files", "status", "read_error", "distinct_disks",
    "zero_padding"]);

  // The file as d88info's first line gives it: its name, size and disks,
  // counted as d88info counts them (at offsets of their own, zero padding
  // apart).
  function fileLine(report) {
    const result = report.result || {};
    const count = typeof result.distinct_disks === "number" ? result.distinct_disks
      : (report.disks || []).length;
    let disks = count === 0 ? t("page:no-disk") : tn("page:disks", count);
    if (result.zero_padding) disks = t(count === 0 ? "page:only-padding" : "page:then-padding", disks);
    if (typeof report.size !== "number") return t("page:file-line-stream", textOf(report.path), disks);
    return t("page:file-line", textOf(report.path), report.size, disks);
  }

  // What stands out about the file as a whole, such as that it is no D88
  // image at all, or could not be read in full: a notice of its own, or null.
  function renderNotice(report) {
    const lines = (report.notes || []).map(textOf);
    if (report.result && report.result.read_error) lines.push(t("page:read-error"));
    if (!lines.length) return null;
    return element("div", { class: "notice", role: "note", "aria-label": t("page:about-file") },
      element("p", {}, element("strong", { text: t("page:note") }), lines[0]),
      ...lines.slice(1).map((line) => element("p", { text: line })));
  }

  // The other keys of the document and of its result, under their own names.
  function renderSummary(report) {
    const facts = [...otherFacts(report, kPlacedInDocument),
      ...otherFacts(report.result || {}, kPlacedInResult)].map(([label, text]) => `${label}: ${text}`);
    return element("div", { class: "summary" },
      element("p", { text: [fileLine(report), ...facts].join("; ") }));
  }

  function render(report, container, tip) {
    MapView.wire(container, tip);
    MapView.useWords();
    container.replaceChildren();
    if (!report) return;
    container.append(renderSummary(report));
    const legend = MapView.renderLegend(report);
    if (legend) container.append(legend);
    container.append(...DiskView.diskRuns(report.disks || []).map(DiskView.renderDisk));
  }

  return { render, renderNotice, textOf, foldedRows: MapView.foldedRows, diskRuns: DiskView.diskRuns };
})();
