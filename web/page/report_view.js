"use strict";
// The page's view of d88info's report (the document of d88info --json): the
// file, each disk's facts, notes, sector map, verdict and files. Everything
// the page shows of the report is drawn here. Keys that it has no words for
// are still shown, under their own names, so that a newer report loses
// nothing.
const ReportView = (() => {
  // Every word comes from the C++'s table through Words, in the page's
  // language: the sector map's letters, the kinds' names, the notes.
  const { t, tn } = Words;
  const kFirstSector = 1;
  const kSectors = 16;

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

  function renderList(items, className) {
    const list = element("ul", { class: className });
    for (const item of items) list.append(element("li", { text: textOf(item) }));
    return list;
  }

  function cellClass(letter) {
    const cell = Words.cell(letter);
    return cell ? `cell cell-${cell.code}` : "cell cell-other";
  }

  function cellWords(letter) {
    const cell = Words.cell(letter);
    return cell ? cell.meaning : `"${letter}"`;
  }

  // What the dump says of a marked record: "data CRC error, deleted data".
  function markWords(record) {
    const words = [];
    if (record.status_name === "unknown") words.push(t("status:unknown", hex(record.status)));
    else if (record.status_name !== "normal") words.push(t(`status:${record.status_name}`));
    if (record.deleted) words.push(t("mark:deleted"));
    if (record.density === "single") words.push(t("mark:single"));
    else if (record.density === "unknown") words.push(t("mark:density-unknown"));
    return words.join(", ") || textOf(record);
  }

  // A record numbered outside 1 to 16 by its number, any other by its ID.
  function idWords(id) {
    return id.r >= kFirstSector && id.r < kFirstSector + 16 ? `R${id.r}=C${id.c}H${id.h}N${id.n}`
      : `R${id.r}`;
  }

  const listed = (items, unnamed) =>
    [...items, ...(unnamed > 0 ? [t("page:more", unnamed)] : [])].join(", ");

  // The words of a cell: its place, what d88pick's search finds there, and
  // what the dump or the track's other records say of that number.
  function cellTip(track, r, letter) {
    const slot = track.slot;
    let tip = t("page:cell", slot, slot >> 1, slot & 1, r, cellWords(letter));
    const marked = (track.marked || []).find((record) => record.r === r);
    if (marked && (letter === "x" || letter === "m")) tip += t("page:cell-marked", markWords(marked));
    const others = (track.odd_ids || []).filter((id) => id.r === r);
    if (letter === "c" && others.length) tip += t("page:cell-found", others.map(idWords).join(", "));
    return tip;
  }

  // What a row says below its cells, as d88info's text view does: the walk's
  // notes, the records with other IDs, the marked ones, and where the listing
  // ends when that is not at the track's last record.
  function trackNotes(track) {
    const lines = (track.notes || []).map(textOf);
    const odd = track.odd_ids || [];
    if (odd.length || track.odd_ids_unnamed > 0) {
      lines.push(t("page:other-records", listed(odd.map(idWords), track.odd_ids_unnamed)));
    }
    const marked = track.marked || [];
    if (marked.length || track.marked_unnamed > 0) {
      lines.push(t("page:marked-records",
        listed(marked.map((record) => `R${record.r} ${markWords(record)}`), track.marked_unnamed)));
    }
    if (track.end && track.end.code !== "last-record") lines.push(t("page:listing-ends", textOf(track.end)));
    for (const [label, text] of otherFacts(track, kPlacedInTrack)) {
      if (text !== t("page:none-value")) lines.push(`${label}: ${text}`);
    }
    return lines;
  }

  // One row of the map: the slot, its C and H, a cell for each sector number
  // and the count of records; below it the track's own notes.
  function trackRows(track) {
    const slot = track.slot;
    const row = element("tr", { role: "row", "data-slot": String(slot) },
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
    const rows = [row];
    const notes = trackNotes(track);
    if (notes.length) {
      rows.push(element("tr", { class: "track-notes" },
        element("td", { colspan: String(kSectors + 4) }, renderList(notes, "row-notes"))));
    }
    return rows;
  }

  // A row with nothing to say: all 16 sectors read as d88pick reads them.
  let cleanCells = null;  // 16 times the letter of a sector read as d88pick reads it
  const clean = (track) => track.cells === cleanCells && !(track.odd_ids || []).length &&
    !(track.marked || []).length && !(track.notes || []).length && !(track.odd_ids_unnamed > 0) &&
    !(track.marked_unnamed > 0);

  // The map's rows as d88info's text view puts them: the slots that hold
  // records, a run of clean rows whose slots step by 1 (both heads) or by 2
  // (one head) as one, each other row by itself.
  function foldedRows(tracks) {
    const rows = tracks.filter((track) => track.records > 0);
    const parts = [];
    for (let i = 0; i < rows.length;) {
      let end = i + 1;
      const step = end < rows.length ? rows[end].slot - rows[i].slot : 0;
      if (step <= 2 && clean(rows[i])) {
        while (end < rows.length && clean(rows[end]) && rows[end].slot - rows[end - 1].slot === step) {
          ++end;
        }
      }
      parts.push(end - i > 1 ? { run: rows.slice(i, end), step } : { track: rows[i] });
      i = end;
    }
    return parts;
  }

  // "slots 2-79 (C 1-39, H 0-1): all 16 sectors read as d88pick reads them"
  function runWords(run, step) {
    const first = run[0].slot;
    const last = run.at(-1).slot;
    const heads = step === 1 ? "0-1" : String(first & 1);
    const cylinders = first >> 1 === last >> 1 ? `${first >> 1}` : `${first >> 1}-${last >> 1}`;
    const key = step === 1 ? "page:clean-run" : first & 1 ? "page:clean-run-odd" : "page:clean-run-even";
    return t(key, `${first}-${last}`, cylinders, heads);
  }

  // A run of clean rows in one line; a click opens its rows below it, and
  // closes them again.
  function foldRow(run, step) {
    const button = element("button", { type: "button", class: "fold", "aria-expanded": "false",
      text: runWords(run, step) });
    const row = element("tr", { role: "row", class: "fold-row",
      "data-slots": `${run[0].slot}-${run.at(-1).slot}` },
    element("td", { role: "gridcell", colspan: String(kSectors + 4) }, button));
    let opened = [];
    button.addEventListener("click", () => {
      const open = button.getAttribute("aria-expanded") !== "true";
      button.setAttribute("aria-expanded", String(open));
      opened.forEach((node) => node.remove());
      opened = open ? run.flatMap(trackRows) : [];
      row.after(...opened);
      // The map keeps one stop of the Tab key on a cell where it has one.
      const grid = row.closest("table");
      const first = grid.querySelector("td.cell");
      if (first && !grid.querySelector("td.cell[tabindex='0']")) first.tabIndex = 0;
    });
    return row;
  }

  function renderMap(disk) {
    const tracks = Array.isArray(disk.tracks) ? disk.tracks : [];
    if (!tracks.some((track) => track.records > 0)) return element("p", { text: t("page:no-records") });
    const columns = Array.from({ length: kSectors }, (_, i) => String(kFirstSector + i));
    const head = element("tr", { role: "row" },
      ...[t("page:slot"), "C", "H", ...columns, t("page:records")].map((label) =>
        element("th", { role: "columnheader", scope: "col", text: label })));
    const grid = element("table", { class: "map", role: "grid",
      "aria-label": t("page:map-label", disk.index) },
    element("colgroup", {}, element("col", { class: "col-slot" }),
      element("col", { class: "col-ch", span: "2" }), element("col", { class: "col-sector", span: String(kSectors) }),
      element("col", { class: "col-records" })),
    element("thead", {}, head));
    const body = element("tbody");
    for (const part of foldedRows(tracks)) {
      if (part.run) body.append(foldRow(part.run, part.step));
      else body.append(...trackRows(part.track));
    }
    grid.append(body);
    const first = grid.querySelector("td.cell");
    if (first) first.tabIndex = 0;
    return grid;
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
      article.append(renderMap(disk));
      const ranges = renderSlotRanges(disk);
      if (ranges) article.append(ranges);
    }
    article.append(renderVerdict(disk, run.length));
    const files = renderFiles(disk);
    if (files) article.append(files);
    return article;
  }

  // The legend lists the letters that the maps show, and only those.
  function renderLegend(report) {
    const rows = new Set();
    for (const disk of report.disks || []) {
      for (const track of disk.tracks || []) rows.add(track.cells || "");
    }
    const used = new Set([...rows].flatMap((cells) => [...cells]));
    if (!used.size) return null;
    // The cells that say the dump or the image is at fault come first.
    const known = Words.cellLetters();
    const first = (c) => ["marked-error", "marked", "image-ends"].includes(Words.cell(c).code);
    const letters = [...known.filter((c) => used.has(c) && first(c)),
      ...known.filter((c) => used.has(c) && !first(c)), ...[...used].filter((c) => !known.includes(c))];
    const legend = element("ul", { class: "legend", "aria-label": t("page:legend") });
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

  // Arrow keys move through a map's cells; the map is one stop of the Tab
  // key, which keeps the page's controls a few presses apart.
  function moveInGrid(event) {
    const cell = event.target.closest("td.cell");
    if (!cell) return;
    const row = cell.parentElement;
    const cells = [...row.querySelectorAll("td.cell")];
    const rows = [...row.parentElement.querySelectorAll("tr[data-slot]")];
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
    const targetCells = targetRow.querySelectorAll("td.cell");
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
    const cellOf = (event) => event.target.closest && event.target.closest("td.cell");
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
    const read = Words.cellLetters().find((letter) => Words.cell(letter).code === "read");
    cleanCells = (read || "").repeat(kSectors);
    container.replaceChildren();
    if (!report) return;
    container.append(renderSummary(report));
    const legend = renderLegend(report);
    if (legend) container.append(legend);
    container.append(...diskRuns(report.disks || []).map(renderDisk));
  }

  return { render, renderNotice, textOf, foldedRows, diskRuns };
})();
