"use strict";
// The page's view of d88info's report (the document of d88info --json): each
// disk's facts, notes, sector map and verdict. Everything the page shows of
// the report is drawn here. Keys that it has no words for are still shown,
// under their own names, so that a newer report loses nothing.
const ReportView = (() => {
  // The sector map's letters, in d88info's words.
  const kCells = {
    "#": ["read", "a 256-byte sector, read in full"],
    d: ["duplicate", "read in full; a later record has the same ID (the first is read)"],
    s: ["size", "found, with a data size other than 256"],
    ".": ["missing", "no record has that number"],
    c: ["other-id", "that number only with another C, H or N"],
    w: ["walk-ends", "the walk ends before it: a count of 0 or an earlier record's count"],
    e: ["image-ends", "the image ends before it is whole"],
    "?": ["unlisted", "not listed: past the 512 records listed"],
  };
  const kFirstSector = 1;

  const kKinds = {
    program: "program disk: d88pick cuts DEMO, P1 and P2",
    user: "user or scenario disk: d88pick cuts M1 to M9",
    "second-user": "second user or scenario disk, passed over",
    blank: "blank disk: holds no record; d88pick passes it over",
  };

  // Keys of a disk that have a place of their own below its facts.
  const kPlaced = new Set(["index", "name", "name_hex", "notes", "tracks", "files",
    "slots_outside_disk", "slots_past_image_end"]);
  const kLabels = {
    header_read: "header read",
    offset: "offset",
    size: "size field",
    media: "media byte",
    media_name: "media",
    same_offset_as: "same header as disk",
    kind: "d88pick",
    identifying_sector: "identifying sector read in full",
    identifying_reason: "why it is not",
  };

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

  // Any value of the report as words: a reason object by its text, a list
  // by its items, an object by its keys.
  function textOf(value) {
    if (value === null || value === undefined) return "none";
    if (typeof value === "boolean") return value ? "yes" : "no";
    if (typeof value !== "object") return String(value);
    if (Array.isArray(value)) return value.length ? value.map(textOf).join(", ") : "none";
    if (typeof value.text === "string") return value.text;
    return Object.entries(value).map(([key, item]) => `${key} ${textOf(item)}`).join(", ");
  }

  function factText(key, value) {
    if (key === "kind" && kKinds[value]) return kKinds[value];
    if (key === "media" && typeof value === "number") {
      return "0x" + value.toString(16).padStart(2, "0");
    }
    return textOf(value);
  }

  // A name as d88info's text view spells it where it does not decode.
  function shownName(disk) {
    if (typeof disk.name === "string") return `“${disk.name}”`;
    if (typeof disk.name_hex !== "string") return "";
    return "“" + disk.name_hex.replace(/../g, (byte) => {
      const code = parseInt(byte, 16);
      return code >= 0x20 && code < 0x7f ? String.fromCharCode(code) : `\\x${byte}`;
    }) + "” (does not decode as Shift_JIS)";
  }

  function renderFacts(disk) {
    const list = element("dl", { class: "facts" });
    for (const [key, value] of Object.entries(disk)) {
      if (kPlaced.has(key) || value === null) continue;
      list.append(element("dt", { text: kLabels[key] || key.replace(/_/g, " ") }),
        element("dd", { text: factText(key, value) }));
    }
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

  // One row of the map: the slot, its C and H, a cell for each sector number
  // and the count of records; below it the track's own notes.
  function renderTrack(track, grid) {
    const slot = track.slot;
    const c = slot >> 1;
    const h = slot & 1;
    const row = element("tr", { role: "row" },
      element("th", { role: "rowheader", scope: "row", text: String(slot) }),
      element("td", { class: "ch", text: `${c}` }), element("td", { class: "ch", text: `${h}` }));
    const cells = typeof track.cells === "string" ? [...track.cells] : [];
    cells.forEach((letter, i) => {
      const tip = `slot ${slot}, C${c} H${h} R${kFirstSector + i}: ${cellWords(letter)}`;
      row.append(element("td", { role: "gridcell", class: cellClass(letter), tabindex: "-1",
        "data-tip": tip, "aria-label": tip, text: letter }));
    });
    row.append(element("td", { class: "records", text: textOf(track.records) }));
    grid.append(row);
    const extra = [];
    for (const [key, value] of Object.entries(track)) {
      if (["slot", "cells", "records"].includes(key)) continue;
      if (Array.isArray(value) ? value.length === 0 : value === null) continue;
      // A walk that ends at the record that says it is the last is the rule.
      if (key === "end" && value === "last-record") continue;
      extra.push(key === "notes" ? textOf(value) : `${key.replace(/_/g, " ")}: ${textOf(value)}`);
    }
    if (extra.length) {
      grid.append(element("tr", { class: "track-notes" },
        element("td", { colspan: String(cells.length + 4), text: extra.join("; ") })));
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
    for (const key of ["slots_outside_disk", "slots_past_image_end"]) {
      if (Array.isArray(disk[key]) && disk[key].length) {
        parts.push(`${key.replace(/_/g, " ")}: ${textOf(disk[key])}`);
      }
    }
    return parts.length ? renderList(parts, "slot-ranges") : null;
  }

  // Where a run stops, as d88info says it: "slot 9 R9: slot 9 holds no records".
  function stopText(stop) {
    if (stop && typeof stop === "object" && "slot" in stop && "r" in stop) {
      const { slot, r, reason, ...rest } = stop;
      const more = Object.keys(rest).length ? ` (${textOf(rest)})` : "";
      return `slot ${slot} R${r}: ${textOf(reason)}${more}`;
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
      body.append(element("tr", { class: whole ? "" : "short" },
        element("th", { scope: "row", text: file.name }),
        element("td", { text: `slot ${file.slot} C${file.c} H${file.h} R${file.r}` }),
        element("td", { text: `${file.length} bytes` }), element("td", { text: read })));
    }
    table.append(body);
    return table;
  }

  function renderDisk(disk) {
    const heading = `Disk ${disk.index}${disk.name !== undefined ? ": " + shownName(disk) : ""}`;
    const article = element("article", { class: `disk kind-${disk.kind}`,
      "aria-label": heading }, element("h3", { text: heading }), renderFacts(disk));
    if (Array.isArray(disk.notes) && disk.notes.length) {
      article.append(renderList(disk.notes, "notes"));
    }
    // A disk that repeats an earlier header reads as that disk did.
    if (disk.same_offset_as === null || disk.same_offset_as === undefined) {
      article.append(renderMap(disk));
      const ranges = renderSlotRanges(disk);
      if (ranges) article.append(ranges);
    }
    const files = renderFiles(disk);
    if (files) article.append(files);
    return article;
  }

  function renderLegend(report) {
    const used = new Set();
    for (const disk of report.disks || []) {
      for (const track of disk.tracks || []) [...(track.cells || "")].forEach((c) => used.add(c));
    }
    const letters = [...Object.keys(kCells), ...[...used].filter((c) => !kCells[c])];
    const legend = element("ul", { class: "legend", "aria-label": "What the map's cells mean" });
    for (const letter of letters) {
      legend.append(element("li", {}, element("span", { class: cellClass(letter), text: letter }),
        ` ${cellWords(letter)}`));
    }
    return legend;
  }

  // The other keys of the document and of its result, under their own names.
  function renderSummary(report) {
    const facts = [];
    for (const [key, value] of Object.entries(report)) {
      if (key !== "disks" && key !== "result") facts.push(`${key.replace(/_/g, " ")}: ${textOf(value)}`);
    }
    const result = report.result || {};
    for (const [key, value] of Object.entries(result)) {
      if (key !== "files" && key !== "status") facts.push(`${key.replace(/_/g, " ")}: ${textOf(value)}`);
    }
    const count = (report.disks || []).length;
    return element("div", { class: "summary" },
      element("p", { text: [`${count} disk${count === 1 ? "" : "s"}`, ...facts].join("; ") }));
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
    container.append(renderSummary(report), renderLegend(report),
      ...(report.disks || []).map(renderDisk));
  }

  return { render, textOf };
})();
