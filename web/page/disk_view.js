"use strict";
// A disk of d88info's report, or a run of disks that repeat one header with
// the same outcome: its heading, its facts, notes and sector map (MapView),
// the verdict and the files that d88pick reads from it.
const DiskView = (() => {
  const { t, tn } = Words;
  const { element, textOf, hex, otherFacts, renderList } = Parts;

  // Keys of a disk that have a place of their own: the heading, the facts,
  // the verdict, the map and the files.
  const kPlaced = new Set(["index", "name", "name_hex", "header_read", "offset", "size", "media",
    "media_name", "write_protect", "write_protect_name", "table_slots", "same_offset_as", "kind",
    "kind_reason", "d88pick", "d88pick_reason", "identifying_sector", "identifying_byte",
    "identifying_reason", "notes", "tracks", "files", "slots_outside_disk",
    "slots_past_image_end"]);

  // Characters of a decoded name that are no text (controls, the private use
  // area) are escaped, as d88info's text view escapes them.
  const kNoText = /[\u0000-\u001f\u007f-\u009f\ue000-\uf8ff]/g;
  function escapedChar(ch) {
    const code = ch.charCodeAt(0);
    return code < 0x100 ? `\\x${code.toString(16).padStart(2, "0")}`
      : `\\u${code.toString(16).padStart(4, "0")}`;
  }

  // A name as d88info's text view spells it, also where it does not decode.
  // A name of no characters is said to be none.
  function shownName(disk) {
    if (disk.name === "" || disk.name_hex === "") return t("page:no-name");
    if (typeof disk.name === "string") return `“${disk.name.replace(kNoText, escapedChar)}”`;
    if (typeof disk.name_hex !== "string") return "";
    return t("page:not-shift-jis", "“" + disk.name_hex.replace(/../g, (byte) => {
      const code = parseInt(byte, 16);
      return code >= 0x20 && code < 0x7f ? String.fromCharCode(code) : `\\x${byte}`;
    }) + "”");
  }

  // A header byte by its name, or by its value where it has none.
  function namedByte(value, name, kind) {
    if (typeof value !== "number") return textOf(value);
    if (!name || name === "unknown") return t("page:unknown-byte", hex(value));
    return `${kind ? t(`${kind}:${name}`) : name} (${hex(value)})`;
  }

  function headerFacts(disk) {
    if (!disk.header_read) return [[t("page:header"), t("page:header-unread")]];
    const facts = [[t("page:offset"), textOf(disk.offset)], [t("page:size-field"), textOf(disk.size)],
      [t("page:media"), namedByte(disk.media, disk.media_name)],
      [t("page:write-protect"), namedByte(disk.write_protect, disk.write_protect_name, "write_protect")]];
    if (typeof disk.table_slots === "number") {
      facts.push([t("page:track-table"), t("page:table-slots", disk.table_slots)]);
    }
    if (typeof disk.same_offset_as === "number") {
      facts.push([t("page:same-as"), t("page:same-as-disk", disk.same_offset_as)]);
    }
    return facts;
  }

  function renderFacts(facts) {
    const list = element("dl", { class: "facts" });
    for (const [label, text] of facts) list.append(element("dt", { text: label }), element("dd", { text }));
    return list;
  }

  function renderSlotRanges(disk) {
    const parts = [];
    for (const [key, words] of [["slots_outside_disk", "page:slots-outside"],
      ["slots_past_image_end", "page:slots-past-end"]]) {
      if (Array.isArray(disk[key]) && disk[key].length) parts.push(t(words, textOf(disk[key])));
    }
    return parts.length ? renderList(parts, "slot-ranges") : null;
  }

  // The verdict as d88info's text view gives it: the kind and why, or why
  // the disk is passed over and its kind's reason below; then the
  // identifying byte, and why its sector is not read in full.
  function verdictLines(disk) {
    const secondUser = disk.d88pick_reason && disk.d88pick_reason.code === "second-user-disk";
    const kind = t(`kind:${secondUser ? "second-user" : disk.kind}`);
    const reason = textOf(disk.kind_reason);
    const lines = [];
    if (disk.d88pick === "passed-over") {
      lines.push(t("page:passed-over", kind, textOf(disk.d88pick_reason)));
      if (disk.kind !== "blank") lines.push(reason);
    } else if (disk.kind === "program" && !disk.identifying_sector) {
      lines.push(t("page:kind-as", kind, reason));
    } else {
      lines.push(t("page:kind-because", kind, reason));
    }
    return lines;
  }

  function identifyingFacts(disk) {
    const byte = typeof disk.identifying_byte === "number" ? hex(disk.identifying_byte) : t("page:no-byte");
    const sector = disk.identifying_sector ? t("page:read-in-full")
      : t("page:not-in-full", textOf(disk.identifying_reason));
    return [[t("page:identifying-byte"), byte], [t("page:identifying-sector"), sector]];
  }

  function renderVerdict(disk, count) {
    const [first, ...below] = verdictLines(disk);
    const block = element("div", { class: "verdict" },
      element("p", {}, element("strong", { text: t(count > 1 ? "page:verdict-who-each" : "page:verdict-who") }),
        first),
      ...below.map((line) => element("p", { class: "below", text: line })));
    if (disk.header_read) block.append(renderFacts(identifyingFacts(disk)));
    return block;
  }

  // Where a run stops, as d88info says it: "slot 9 R9: slot 9 holds no records".
  function stopText(stop) {
    if (stop && typeof stop === "object" && "slot" in stop && "r" in stop) {
      return t("page:stop", stop.slot, stop.r, textOf(stop));
    }
    return textOf(stop);
  }

  function renderFiles(disk) {
    if (!Array.isArray(disk.files) || !disk.files.length) return null;
    const table = element("table", { class: "disk-files" },
      element("caption", { text: t("page:reads-from", disk.index) }),
      element("thead", {}, element("tr", {}, ...["file", "from", "length", "read"].map(
        (label) => element("th", { scope: "col", text: t(`page:col-${label}`) })))));
    const body = element("tbody");
    for (const file of disk.files) {
      const whole = file.read === file.length;
      const read = whole ? t("page:read-in-full") : t("page:read-short", file.read, stopText(file.stop));
      const marked = Array.isArray(file.marked) ? file.marked.length : 0;
      body.append(element("tr", { class: whole ? "" : "short" },
        element("th", { scope: "row", text: file.name }),
        element("td", { text: t("page:from", file.slot, file.c, file.h, file.r) }),
        element("td", { text: t("page:bytes", file.length) }),
        element("td", { text: read + (marked ? tn("page:marked", marked) : "") })));
      const notes = [...(file.notes || []).map(textOf),
        ...otherFacts(file, new Set(["name", "slot", "c", "h", "r", "length", "read", "stop",
          "marked", "notes"])).map(([label, text]) => `${label}: ${text}`)];
      if (notes.length) {
        body.append(element("tr", { class: "file-notes" },
          element("td", { colspan: "4" }, renderList(notes, "row-notes"))));
      }
    }
    table.append(body);
    return table;
  }

  // Whether two disks gave d88pick the same verdict and the same reads.
  // As the text view tells them (SameOutcome in info/report_text.cpp): the
  // kind, whether the identifying sector is read in full, and how each file
  // is read.
  function sameOutcome(a, b) {
    const reads = (disk) => (disk.files || []).map((file) => file.read).join(",");
    return a.kind === b.kind && a.identifying_sector === b.identifying_sector &&
      reads(a) === reads(b);
  }

  // The disks as d88info's text view puts them: a disk that repeats the
  // header and the outcome of the run's first disk joins that run, which is
  // one section.
  function diskRuns(disks) {
    const runs = [];
    for (const disk of disks) {
      const run = runs.at(-1);
      if (run && typeof disk.same_offset_as === "number" && disk.offset === run[0].offset &&
        sameOutcome(disk, run[0])) run.push(disk);
      else runs.push([disk]);
    }
    return runs;
  }

  function renderDisk(run) {
    const disk = run[0];
    const last = run.at(-1).index;
    const name = disk.name !== undefined ? shownName(disk) : "";
    const heading = run.length > 1
      ? (name ? t("page:disks-run-named", disk.index, last, name) : t("page:disks-run", disk.index, last))
      : (name ? t("page:disk-named", disk.index, name) : t("page:disk", disk.index));
    const article = element("article", {
      class: `disk kind-${disk.kind}${disk.d88pick === "passed-over" ? " passed-over" : ""}`,
      "aria-label": heading, "data-disks": run.length > 1 ? `${disk.index}-${last}` : String(disk.index) },
    element("h3", { text: heading }),
    renderFacts([...headerFacts(disk), ...otherFacts(disk, kPlaced)]));
    if (run.length > 1) article.append(element("p", { text: t("page:same-header", run.length) }));
    if (Array.isArray(disk.notes) && disk.notes.length) {
      article.append(renderList(disk.notes, "notes"));
    }
    // A disk that repeats an earlier header reads as that disk did.
    if (disk.header_read && (disk.same_offset_as === null || disk.same_offset_as === undefined)) {
      article.append(MapView.renderMap(disk));
      const ranges = renderSlotRanges(disk);
      if (ranges) article.append(ranges);
    }
    article.append(renderVerdict(disk, run.length));
    const files = renderFiles(disk);
    if (files) article.append(files);
    return article;
  }

  return { renderDisk, diskRuns, shownName };
})();
