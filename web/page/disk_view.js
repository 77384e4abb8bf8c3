"use strict";
// A disk of the report's form, or a run of disks that repeat one header with
// the same outcome, which the form has joined: its heading, its facts, notes
// and sector map (MapView), the verdict and the files that d88pick reads
// from it.
const DiskView = (() => {
  const { t, tn } = Words;
  const { element, said, hex, renderList } = Parts;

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
    if (disk.name === "" || disk.nameHex === "") return t("page:no-name");
    if (typeof disk.name === "string") return `“${disk.name.replace(kNoText, escapedChar)}”`;
    return t("page:not-shift-jis", "“" + disk.nameHex.replace(/../g, (byte) => {
      const code = parseInt(byte, 16);
      return code >= 0x20 && code < 0x7f ? String.fromCharCode(code) : `\\x${byte}`;
    }) + "”");
  }

  // A header byte by its name, or by its value where it has none.
  function namedByte(value, name, kind) {
    if (!name || name === "unknown") return t("page:unknown-byte", hex(value));
    return `${kind ? t(`${kind}:${name}`) : name} (${hex(value)})`;
  }

  function headerFacts(disk) {
    if (!disk.headerRead) return [[t("page:header"), t("page:header-unread")]];
    const facts = [[t("page:offset"), String(disk.offset)], [t("page:size-field"), String(disk.size)],
      [t("page:media"), namedByte(disk.media, disk.mediaName)],
      [t("page:write-protect"), namedByte(disk.writeProtect, disk.writeProtectName, "write_protect")],
      [t("page:track-table"), t("page:table-slots", disk.tableSlots)]];
    if (disk.sameOffsetAs !== null) {
      facts.push([t("page:same-as"), t("page:same-as-disk", disk.sameOffsetAs)]);
    }
    return facts;
  }

  function renderFacts(facts, className = "facts") {
    const list = element("dl", { class: className });
    for (const [label, text] of facts) {
      list.append(element("div", {}, element("dt", { text: label }), element("dd", { text })));
    }
    return list;
  }

  function renderSlotRanges(disk) {
    const parts = [];
    if (disk.slotsOutside) parts.push(t("page:slots-outside", Words.ranges(disk.slotsOutside)));
    if (disk.slotsPastEnd) parts.push(t("page:slots-past-end", Words.ranges(disk.slotsPastEnd)));
    return parts.length ? renderList(parts, "slot-ranges") : null;
  }

  // The verdict as d88info's text view gives it: the kind and why, or why
  // the disk is passed over and its kind's reason below; then the
  // identifying byte, and why its sector is not read in full.
  // The disk's kind in words: a user disk passed over as the second is
  // said to be one.
  function kindWords(disk) {
    const secondUser = disk.passed && disk.passed.code === "second-user-disk";
    return t(`kind:${secondUser ? "second-user" : disk.kind}`);
  }

  function verdictLines(disk) {
    const kind = kindWords(disk);
    const reason = said(disk.kindReason);
    const lines = [];
    if (disk.passedOver) {
      lines.push(t("page:passed-over", kind, said(disk.passed)));
      if (disk.kind !== "blank") lines.push(reason);
    } else if (disk.kind === "program" && !disk.identifyingRead) {
      lines.push(t("page:kind-as", kind, reason));
    } else {
      lines.push(t("page:kind-because", kind, reason));
    }
    return lines;
  }

  function identifyingFacts(disk) {
    const byte = disk.identifyingByte !== null ? hex(disk.identifyingByte) : t("page:no-byte");
    const sector = disk.identifyingRead ? t("page:read-in-full")
      : t("page:not-in-full", said(disk.identifyingReason));
    return [[t("page:identifying-byte"), byte], [t("page:identifying-sector"), sector]];
  }

  function renderVerdict(disk) {
    const [first, ...below] = verdictLines(disk);
    const block = element("div", { class: "verdict" },
      element("p", {}, element("strong", { text: t(disk.count > 1 ? "page:verdict-who-each" : "page:verdict-who") }),
        first),
      ...below.map((line) => element("p", { class: "below", text: line })));
    if (disk.headerRead) block.append(renderFacts(identifyingFacts(disk)));
    return block;
  }

  // How a file is read: in full, or how far and where the run stops, as
  // d88info says it: "768 bytes read; stops at slot 9 R9: ...".
  function readWords(file) {
    if (file.read === file.length) return t("page:read-in-full");
    return t("page:read-short", file.read, t("page:stop", file.stopSlot, file.stopR, said(file.stop)));
  }

  // The files as a list, each with where its run starts, its length and how
  // it is read; their notes below.
  function renderFiles(disk) {
    if (!disk.files.length) return null;
    const list = element("ul", { class: "disk-files", "aria-label": t("page:reads-from", disk.index) });
    for (const file of disk.files) {
      const whole = file.read === file.length;
      const item = element("li", { class: whole ? "" : "short" },
        element("strong", { class: "file-name", text: file.name }), " ",
        element("span", { class: "nowrap", text: t("page:from", file.slot, file.c, file.h, file.r) }),
        Words.between(), element("span", { class: "nowrap", text: t("page:bytes", file.length) }),
        Words.between(), element("span", { class: "file-read",
          text: readWords(file) + (file.marked ? tn("page:marked", file.marked) : "") }));
      if (file.notes.length) item.append(renderList(file.notes.map(said), "row-notes"));
      list.append(item);
    }
    return element("div", { class: "disk-files-box" },
      element("p", { class: "caption", text: t("page:reads-from", disk.index) }), list);
  }

  // "Disk 1: “NAME”", or "Disks 2-63: ..." for a run of disks.
  function headingOf(disk) {
    const name = disk.headerRead ? shownName(disk) : "";
    return disk.count > 1
      ? (name ? t("page:disks-run-named", disk.index, disk.last, name) : t("page:disks-run", disk.index, disk.last))
      : (name ? t("page:disk-named", disk.index, name) : t("page:disk", disk.index));
  }

  function renderDisk(disk) {
    const heading = headingOf(disk);
    const article = element("article", {
      class: `disk kind-${disk.kind}${disk.passedOver ? " passed-over" : ""}`,
      "aria-label": heading, "data-disks": disk.count > 1 ? `${disk.index}-${disk.last}` : String(disk.index) },
    element("h3", { text: heading }),
    renderFacts(headerFacts(disk), "facts header-facts"));
    if (disk.count > 1) article.append(element("p", { text: t("page:same-header", disk.count) }));
    if (disk.notes.length) article.append(renderList(disk.notes.map(said), "notes"));
    // A disk that repeats an earlier header reads as that disk did.
    if (disk.headerRead && disk.sameOffsetAs === null) {
      article.append(MapView.renderMap(disk));
      const ranges = renderSlotRanges(disk);
      if (ranges) article.append(ranges);
    }
    article.append(renderVerdict(disk));
    const files = renderFiles(disk);
    if (files) article.append(files);
    return article;
  }

  return { renderDisk, shownName, headingOf, kindWords };
})();
