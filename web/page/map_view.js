"use strict";
// The sector map of a disk, as d88info's text view draws it: a row for each
// slot that holds records, a cell for each sector number with its letter and
// words, a run of clean rows folded into one line, the legend of the letters
// the maps use, and the keys and tips that move through the cells.
const MapView = (() => {
  const { t } = Words;
  const { element, textOf, hex, otherFacts, renderList } = Parts;
  const kFirstSector = 1;
  const kSectors = 16;

  // The keys of a track's row that have a place of their own.
  const kPlacedInTrack = new Set(["slot", "cells", "records", "end", "odd_ids",
    "odd_ids_unnamed", "marked", "marked_unnamed", "notes"]);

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

  // The letter of a sector read as d88pick reads it, in the words in use;
  // taken again for each report drawn.
  function useWords() {
    const read = Words.cellLetters().find((letter) => Words.cell(letter).code === "read");
    cleanCells = (read || "").repeat(kSectors);
  }

  return { renderMap, renderLegend, wire, useWords, foldedRows };
})();
