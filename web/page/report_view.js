"use strict";
// The page's view of d88info's report (the document of d88info --json): the
// file, each disk's facts, notes, sector map, verdict and files. Everything
// the page shows of the report is drawn here. Keys that it has no words for
// are still shown, under their own names, so that a newer report loses
// nothing.
const ReportView = (() => {
  // The sector map's letters (letter: [code, meaning], in the order of the
  // legend) and the kinds' names, in d88info's words: the C++ gives them
  // (useWords), so that the page and the command say the same.
  let kCells = {};
  let kKinds = {};
  const kFirstSector = 1;

  function useWords(words) {
    if (!words) return;
    kCells = {};
    for (const cell of words.cells) kCells[cell.letter] = [cell.code, cell.meaning];
    kKinds = words.kinds;
  }

  // Keys of a disk that have a place of their own: the heading, the facts,
  // the verdict, the map and the files.
  const kPlaced = new Set(["index", "name", "name_hex", "header_read", "offset", "size", "media",
    "media_name", "write_protect", "write_protect_name", "table_slots", "same_offset_as", "kind",
    "kind_reason", "d88pick", "d88pick_reason", "identifying_sector", "identifying_byte",
    "identifying_reason", "notes", "tracks", "files", "slots_outside_disk",
    "slots_past_image_end"]);
  // And those of a track's row and of the document.
  const kPlacedInTrack = new Set(["slot", "cells", "records", "end", "odd_ids",
    "odd_ids_unnamed", "marked", "marked_unnamed", "notes"]);
  const kPlacedInDocument = new Set(["schema", "path", "size", "notes", "disks", "result"]);
  const kPlacedInResult = new Set(["files", "status", "read_error", "distinct_disks",
    "zero_padding"]);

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
    if (value === null || value === undefined) return "none";
    if (typeof value === "boolean") return value ? "yes" : "no";
    if (typeof value !== "object") return String(value);
    if (Array.isArray(value)) return value.length ? value.map(textOf).join(", ") : "none";
    if (typeof value.text === "string") return value.text;
    return Object.entries(value).map(([key, item]) => `${key} ${textOf(item)}`).join(", ");
  }

  const hex = (byte) => "0x" + byte.toString(16).padStart(2, "0");
  const labelOf = (key) => key.replace(/_/g, " ");
  const plural = (count, word) => `${count} ${word}${count === 1 ? "" : "s"}`;

  // The keys that have no place of their own, under their names.
  function otherFacts(object, placed) {
    return Object.entries(object).filter(([key, value]) => !placed.has(key) && value !== null)
      .map(([key, value]) => [labelOf(key), textOf(value)]);
  }

  // Characters of a decoded name that are no text (controls, the private use
  // area) are escaped, as d88info's text view escapes them.
  const kNoText = /[\u0000-\u001f\u007f-\u009f\ue000-\uf8ff]/g;
  function escapedChar(ch) {
    const code = ch.charCodeAt(0);
    return code < 0x100 ? `\\x${code.toString(16).padStart(2, "0")}`
      : `\\u${code.toString(16).padStart(4, "0")}`;
  }

  // A name as d88info's text view spells it, also where it does not decode.
  function shownName(disk) {
    if (typeof disk.name === "string") return `“${disk.name.replace(kNoText, escapedChar)}”`;
    if (typeof disk.name_hex !== "string") return "";
    return "“" + disk.name_hex.replace(/../g, (byte) => {
      const code = parseInt(byte, 16);
      return code >= 0x20 && code < 0x7f ? String.fromCharCode(code) : `\\x${byte}`;
    }) + "” (does not decode as Shift_JIS)";
  }

  // A header byte by its name, or by its value where it has none.
  function namedByte(value, name) {
    if (typeof value !== "number") return textOf(value);
    return name && name !== "unknown" ? `${name} (${hex(value)})` : `${hex(value)} (unknown)`;
  }

  function headerFacts(disk) {
    if (!disk.header_read) return [["header", "cannot be read"]];
    const facts = [["offset", textOf(disk.offset)], ["size field", textOf(disk.size)],
      ["media", namedByte(disk.media, disk.media_name)],
      ["write-protect", namedByte(disk.write_protect, disk.write_protect_name)]];
    if (typeof disk.table_slots === "number") facts.push(["track table", `${disk.table_slots} slots`]);
    if (typeof disk.same_offset_as === "number") {
      facts.push(["same header as", `disk ${disk.same_offset_as}: a size field of 0 leads back to it`]);
    }
    return facts;
  }

  function renderFacts(facts) {
    const list = element("dl", { class: "facts" });
    for (const [label, text] of facts) list.append(element("dt", { text: label }), element("dd", { text }));
    return list;
  }

  function renderList(items, className) {
    const list = element("ul", { class: className });
    for (const item of items) list.append(element("li", { text: textOf(item) }));
    return list;
  }

  function cellClass(letter) {
    return kCells[letter] ? `cell cell-${kCells[letter][0]}` : "cell cell-other";
  }

  function cellWords(letter) {
    return kCells[letter] ? kCells[letter][1] : `"${letter}" in d88info's map`;
  }

  // What the dump says of a marked record: "data CRC error, deleted data".
  function markWords(record) {
    const words = [];
    if (record.status_name === "unknown") words.push(`status ${hex(record.status)}`);
    else if (record.status_name !== "normal") words.push(record.status_name);
    if (record.deleted) words.push("deleted data");
    if (record.density === "single") words.push("single density");
    else if (record.density === "unknown") words.push("density unknown");
    return words.join(", ") || textOf(record);
  }

  // A record numbered outside 1 to 16 by its number, any other by its ID.
  function idWords(id) {
    return id.r >= kFirstSector && id.r < kFirstSector + 16 ? `R${id.r}=C${id.c}H${id.h}N${id.n}`
      : `R${id.r}`;
  }

  const listed = (items, unnamed) =>
    [...items, ...(unnamed > 0 ? [`${unnamed} more`] : [])].join(", ");

  // The words of a cell: its place, what d88pick's search finds there, and
  // what the dump or the track's other records say of that number.
  function cellTip(track, r, letter) {
    const slot = track.slot;
    let tip = `slot ${slot}, C${slot >> 1} H${slot & 1} R${r}: ${cellWords(letter)}`;
    const marked = (track.marked || []).find((record) => record.r === r);
    if (marked && (letter === "x" || letter === "m")) tip += `; marked in the dump: ${markWords(marked)}`;
    const others = (track.odd_ids || []).filter((id) => id.r === r);
    if (letter === "c" && others.length) tip += `; found as ${others.map(idWords).join(", ")}`;
    return tip;
  }

  // What a row says below its cells, as d88info's text view does: the walk's
  // notes, the records with other IDs, the marked ones, and where the listing
  // ends when that is not at the track's last record.
  function trackNotes(track) {
    const lines = (track.notes || []).map(textOf);
    const odd = track.odd_ids || [];
    if (odd.length || track.odd_ids_unnamed > 0) {
      lines.push(`other records: ${listed(odd.map(idWords), track.odd_ids_unnamed)}`);
    }
    const marked = track.marked || [];
    if (marked.length || track.marked_unnamed > 0) {
      lines.push("marked in the dump: " +
        listed(marked.map((record) => `R${record.r} ${markWords(record)}`), track.marked_unnamed));
    }
    if (track.end && track.end.code !== "last-record") lines.push(`listing ends: ${textOf(track.end)}`);
    for (const [label, text] of otherFacts(track, kPlacedInTrack)) {
      if (text !== "none") lines.push(`${label}: ${text}`);
    }
    return lines;
  }

  // One row of the map: the slot, its C and H, a cell for each sector number
  // and the count of records; below it the track's own notes.
  function renderTrack(track, grid) {
    const slot = track.slot;
    const row = element("tr", { role: "row" },
      element("th", { role: "rowheader", scope: "row", text: String(slot) }),
      element("td", { class: "ch", text: `${slot >> 1}` }),
      element("td", { class: "ch", text: `${slot & 1}` }));
    const cells = typeof track.cells === "string" ? [...track.cells] : [];
    cells.forEach((letter, i) => {
      const tip = cellTip(track, kFirstSector + i, letter);
      row.append(element("td", { role: "gridcell", class: cellClass(letter), tabindex: "-1",
        "data-tip": tip, "aria-label": tip, text: letter }));
    });
    const full = track.end && track.end.code === "limit-reached" ? "+" : "";
    row.append(element("td", { class: "records", text: textOf(track.records) + full }));
    grid.append(row);
    const notes = trackNotes(track);
    if (notes.length) {
      grid.append(element("tr", { class: "track-notes" },
        element("td", { colspan: String(cells.length + 4) }, renderList(notes, "row-notes"))));
    }
  }

  function renderMap(disk) {
    const tracks = Array.isArray(disk.tracks) ? disk.tracks : [];
    if (!tracks.length) return element("p", { text: "No slot holds records." });
    const columns = [...(tracks[0].cells || "")].map((_, i) => String(kFirstSector + i));
    const head = element("tr", { role: "row" },
      ...["slot", "C", "H", ...columns, "records"].map((label) =>
        element("th", { role: "columnheader", scope: "col", text: label })));
    const grid = element("table", { class: "map", role: "grid",
      "aria-label": `Sector map of disk ${disk.index}: one row a slot, one cell a sector` },
      element("thead", {}, head));
    const body = element("tbody");
    tracks.forEach((track) => renderTrack(track, body));
    grid.append(body);
    const first = grid.querySelector("[role=gridcell]");
    if (first) first.tabIndex = 0;
    return element("div", { class: "map-scroll" }, grid);
  }

  function renderSlotRanges(disk) {
    const parts = [];
    for (const [key, label] of [["slots_outside_disk", "slots beyond the disk's size field"],
      ["slots_past_image_end", "slots past the end of the image"]]) {
      if (Array.isArray(disk[key]) && disk[key].length) parts.push(`${label}: ${textOf(disk[key])}`);
    }
    return parts.length ? renderList(parts, "slot-ranges") : null;
  }

  // The verdict as d88info's text view gives it: the kind and why, or why
  // the disk is passed over and its kind's reason below; then the
  // identifying byte, and why its sector is not read in full.
  function verdictLines(disk) {
    const secondUser = disk.d88pick_reason && disk.d88pick_reason.code === "second-user-disk";
    const kind = (secondUser ? kKinds["second-user"] : kKinds[disk.kind]) || textOf(disk.kind);
    const reason = textOf(disk.kind_reason);
    const lines = [];
    if (disk.d88pick === "passed-over") {
      lines.push(`${kind}, passed over: ${textOf(disk.d88pick_reason)}`);
      if (disk.kind !== "blank") lines.push(reason);
    } else if (disk.kind === "program" && !disk.identifying_sector) {
      lines.push(`${kind}, as ${reason}`);
    } else {
      lines.push(`${kind}: ${reason}`);
    }
    return lines;
  }

  function identifyingFacts(disk) {
    const byte = typeof disk.identifying_byte === "number"
      ? hex(disk.identifying_byte) : "none: the image gives no byte of it, which d88pick reads as 0";
    const sector = disk.identifying_sector ? "read in full"
      : `not read in full: ${textOf(disk.identifying_reason)}`;
    return [["identifying byte", byte], ["identifying sector", sector]];
  }

  function renderVerdict(disk) {
    const [first, ...below] = verdictLines(disk);
    const block = element("div", { class: "verdict" },
      element("p", {}, element("strong", { text: "d88pick: " }), first),
      ...below.map((line) => element("p", { class: "below", text: line })));
    if (disk.header_read) block.append(renderFacts(identifyingFacts(disk)));
    return block;
  }

  // Where a run stops, as d88info says it: "slot 9 R9: slot 9 holds no records".
  function stopText(stop) {
    if (stop && typeof stop === "object" && "slot" in stop && "r" in stop) {
      return `slot ${stop.slot} R${stop.r}: ${textOf(stop)}`;
    }
    return textOf(stop);
  }

  function renderFiles(disk) {
    if (!Array.isArray(disk.files) || !disk.files.length) return null;
    const table = element("table", { class: "disk-files" },
      element("caption", { text: `What d88pick reads from disk ${disk.index}` }),
      element("thead", {}, element("tr", {}, ...["file", "from", "length", "read"].map(
        (label) => element("th", { scope: "col", text: label })))));
    const body = element("tbody");
    for (const file of disk.files) {
      const whole = file.read === file.length;
      const read = whole ? "read in full" : `${file.read} bytes read; stops at ${stopText(file.stop)}`;
      const marked = Array.isArray(file.marked) ? file.marked.length : 0;
      body.append(element("tr", { class: whole ? "" : "short" },
        element("th", { scope: "row", text: file.name }),
        element("td", { text: `slot ${file.slot} C${file.c} H${file.h} R${file.r}` }),
        element("td", { text: `${file.length} bytes` }),
        element("td", { text: read + (marked ? `; ${plural(marked, "sector")} marked in the dump` : "") })));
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

  function renderDisk(disk) {
    const heading = `Disk ${disk.index}${disk.name !== undefined ? ": " + shownName(disk) : ""}`;
    const article = element("article", {
      class: `disk kind-${disk.kind}${disk.d88pick === "passed-over" ? " passed-over" : ""}`,
      "aria-label": heading }, element("h3", { text: heading }),
    renderFacts([...headerFacts(disk), ...otherFacts(disk, kPlaced)]));
    if (Array.isArray(disk.notes) && disk.notes.length) {
      article.append(renderList(disk.notes, "notes"));
    }
    // A disk that repeats an earlier header reads as that disk did.
    if (disk.header_read && (disk.same_offset_as === null || disk.same_offset_as === undefined)) {
      article.append(renderMap(disk));
      const ranges = renderSlotRanges(disk);
      if (ranges) article.append(ranges);
    }
    article.append(renderVerdict(disk));
    const files = renderFiles(disk);
    if (files) article.append(files);
    return article;
  }

  // The legend lists the letters that the maps show, and only those.
  function renderLegend(report) {
    const used = new Set();
    for (const disk of report.disks || []) {
      for (const track of disk.tracks || []) [...(track.cells || "")].forEach((c) => used.add(c));
    }
    if (!used.size) return null;
    const letters = [...Object.keys(kCells).filter((c) => used.has(c)),
      ...[...used].filter((c) => !kCells[c])];
    const legend = element("ul", { class: "legend", "aria-label": "What the map's cells mean" });
    for (const letter of letters) {
      legend.append(element("li", {}, element("span", { class: cellClass(letter), text: letter }),
        ` ${cellWords(letter)}`));
    }
    return legend;
  }

  // The file as d88info's first line gives it: its name, size and disks,
  // counted as d88info counts them (at offsets of their own, zero padding
  // apart).
  function fileLine(report) {
    const result = report.result || {};
    const count = typeof result.distinct_disks === "number" ? result.distinct_disks
      : (report.disks || []).length;
    const size = typeof report.size === "number" ? `${report.size} bytes` : "a stream not read to its end";
    let disks = count === 0 ? "no disk" : plural(count, "disk");
    if (result.zero_padding) disks += count === 0 ? ", only zero padding" : ", then zero padding";
    return `${textOf(report.path)}: ${size}, ${disks}`;
  }

  // What stands out about the file as a whole, such as that it is no D88
  // image at all, or could not be read in full: a notice of its own, or null.
  function renderNotice(report) {
    const lines = (report.notes || []).map(textOf);
    if (report.result && report.result.read_error) {
      lines.push("read error: the image could not be read in full; what is shown is what could be read");
    }
    if (!lines.length) return null;
    return element("div", { class: "notice", role: "note", "aria-label": "About this file" },
      element("p", {}, element("strong", { text: "Note: " }), lines[0]),
      ...lines.slice(1).map((line) => element("p", { text: line })));
  }

  // The other keys of the document and of its result, under their own names.
  function renderSummary(report) {
    const facts = [...otherFacts(report, kPlacedInDocument),
      ...otherFacts(report.result || {}, kPlacedInResult)].map(([label, text]) => `${label}: ${text}`);
    return element("div", { class: "summary" },
      element("p", { text: [fileLine(report), ...facts].join("; ") }));
  }

  // Arrow keys move through a map's cells; the map is one stop of the Tab
  // key, which keeps the page's controls a few presses apart.
  function moveInGrid(event) {
    const cell = event.target.closest("[role=gridcell]");
    if (!cell) return;
    const row = cell.parentElement;
    const cells = [...row.querySelectorAll("[role=gridcell]")];
    const rows = [...row.parentElement.querySelectorAll("tr[role=row]")];
    let index = cells.indexOf(cell);
    let rowIndex = rows.indexOf(row);
    switch (event.key) {
      case "ArrowRight": index += 1; break;
      case "ArrowLeft": index -= 1; break;
      case "ArrowDown": rowIndex += 1; break;
      case "ArrowUp": rowIndex -= 1; break;
      case "Home": index = 0; break;
      case "End": index = cells.length - 1; break;
      default: return;
    }
    event.preventDefault();
    const targetRow = rows[Math.max(0, Math.min(rows.length - 1, rowIndex))];
    const targetCells = targetRow.querySelectorAll("[role=gridcell]");
    const target = targetCells[Math.max(0, Math.min(targetCells.length - 1, index))];
    if (!target) return;
    cell.tabIndex = -1;
    target.tabIndex = 0;
    target.focus();
  }

  // A cell's slot, C/H/R and reason, beside it while it is hovered or focused.
  function tipper(tip) {
    function show(cell) {
      tip.textContent = cell.dataset.tip;
      tip.hidden = false;
      const box = cell.getBoundingClientRect();
      const left = Math.min(box.left + window.scrollX,
        window.scrollX + document.documentElement.clientWidth - tip.offsetWidth - 4);
      tip.style.left = `${Math.max(window.scrollX + 4, left)}px`;
      tip.style.top = `${box.bottom + window.scrollY + 4}px`;
    }
    // A screen reader has the same words from the cell's label.
    function hide() {
      tip.hidden = true;
    }
    return { show, hide };
  }

  // The map's keys and the cells' words, set up once for each container.
  const wired = new WeakSet();
  function wire(container, tip) {
    if (wired.has(container)) return;
    wired.add(container);
    const tips = tipper(tip);
    const cellOf = (event) => event.target.closest && event.target.closest("[role=gridcell]");
    const showCell = (event) => { const cell = cellOf(event); if (cell) tips.show(cell); };
    const hideCell = () => tips.hide();
    container.addEventListener("keydown", moveInGrid);
    container.addEventListener("focusin", showCell);
    container.addEventListener("focusout", hideCell);
    container.addEventListener("mouseover", showCell);
    container.addEventListener("mouseout", hideCell);
    // A tip placed for another layout would point beside its cell.
    window.addEventListener("resize", () => tips.hide());
  }

  function render(report, container, tip) {
    wire(container, tip);
    container.replaceChildren();
    if (!report) return;
    container.append(renderSummary(report));
    const legend = renderLegend(report);
    if (legend) container.append(legend);
    container.append(...(report.disks || []).map(renderDisk));
  }

  return { render, renderNotice, textOf, useWords };
})();
