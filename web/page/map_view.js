"use strict";
// The sector map of a disk as the report's form gives it (ReportForm): a row
// for each slot that holds records, a cell for each sector number with its
// letter and words, a run of clean rows as one line, which the form has
// folded; the legend of the letters the maps use; the keys and tips that
// move through the cells. A row is one target: a tap or click anywhere on
// it, or Enter on one of its cells, opens the words of its 16 sectors.
const MapView = (() => {
  const { t } = Words;
  const { element, said, hex, renderList } = Parts;
  const kFirstSector = 1;
  const kSectors = 16;
  const kColumns = kSectors + 2;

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
    if (record.statusName === "unknown") words.push(t("status:unknown", hex(record.status)));
    else if (record.statusName !== "normal") words.push(t(`status:${record.statusName}`));
    if (record.deleted) words.push(t("mark:deleted"));
    if (record.density === "single") words.push(t("mark:single"));
    else if (record.density === "unknown") words.push(t("mark:density-unknown"));
    return words.join(Words.between());
  }

  // A record numbered outside 1 to 16 by its number, any other by its ID.
  function idWords(id) {
    return id.r >= kFirstSector && id.r < kFirstSector + kSectors
      ? `R${id.r}=C${id.c}H${id.h}N${id.n}` : `R${id.r}`;
  }

  const listed = (items, unnamed) =>
    [...items, ...(unnamed > 0 ? [t("page:more", unnamed)] : [])].join(Words.between());

  // The words of a cell: its place, what d88pick's search finds there, and
  // what the dump or the track's other records say of that number.
  function cellTip(row, r, letter) {
    const slot = row.slot;
    let tip = t("page:cell", slot, slot >> 1, slot & 1, r, cellWords(letter));
    const marked = row.marked.find((record) => record.r === r);
    if (marked && (letter === "x" || letter === "m")) tip += t("page:cell-marked", markWords(marked));
    const others = row.ids.filter((id) => id.r === r);
    if (letter === "c" && others.length) tip += t("page:cell-found", others.map(idWords).join(Words.between()));
    return tip;
  }

  // What a row says below its cells, as d88info's text view does: the walk's
  // notes, the records with other IDs, the marked ones, and where the listing
  // ends when that is not at the track's last record.
  function rowNotes(row) {
    const lines = row.notes.map(said);
    if (row.ids.length || row.oddUnnamed > 0) {
      lines.push(t("page:other-records", listed(row.ids.map(idWords), row.oddUnnamed)));
    }
    if (row.marked.length || row.markedUnnamed > 0) {
      lines.push(t("page:marked-records",
        listed(row.marked.map((record) => `R${record.r} ${markWords(record)}`), row.markedUnnamed)));
    }
    if (row.end && row.end.code !== "limit-reached") lines.push(t("page:listing-ends", said(row.end)));
    return lines;
  }

  // The words of a row's 16 sectors, those that say the same as one
  // ("R1-R16: read as d88pick reads it"), and its records, below it.
  function sectorsRow(row, cells) {
    const prefix = (r) => t("page:cell", row.slot, row.slot >> 1, row.slot & 1, r, "");
    const words = cells.map((letter, i) =>
      cellTip(row, kFirstSector + i, letter).slice(prefix(kFirstSector + i).length));
    const items = [];
    for (let i = 0; i < words.length;) {
      let end = i + 1;
      while (end < words.length && words[end] === words[i]) ++end;
      const sectors = end - i > 1 ? `R${kFirstSector + i}-R${kFirstSector + end - 1}` : `R${kFirstSector + i}`;
      items.push(t("page:sectors-words", sectors, words[i]));
      i = end;
    }
    items.push(t("page:row-records", row.records, row.full ? "+" : ""));
    return element("tr", { class: "sectors" },
      element("td", { colspan: String(kColumns) }, renderList(items, "sector-words")));
  }

  // One row of the map: the slot with its C and H, a cell for each sector
  // number and the count of records; below it the track's own notes.
  function trackRows(row) {
    const slot = row.slot;
    const cells = [...row.cells];
    const tr = element("tr", { role: "row", class: "slot-row", "data-slot": String(slot) },
    element("th", { role: "rowheader", scope: "row" }, String(slot),
      element("span", { class: "ch", text: `C${slot >> 1} H${slot & 1}` })));
    cells.forEach((letter, i) => {
      const tip = cellTip(row, kFirstSector + i, letter);
      tr.append(element("td", { role: "gridcell", class: cellClass(letter), tabindex: "-1",
        "data-tip": tip, "aria-label": tip, text: letter }));
    });
    tr.append(element("td", { class: "records", text: `${row.records}${row.full ? "+" : ""}` }));
    tr.sectors = () => sectorsRow(row, cells);
    const rows = [tr];
    const notes = rowNotes(row);
    if (notes.length) {
      rows.push(element("tr", { class: "track-notes" },
        element("td", { colspan: String(kColumns) }, renderList(notes, "row-notes"))));
    }
    return rows;
  }

  // A row with nothing to say, as the form folds them: all 16 sectors read
  // as d88pick reads them.
  let cleanCells = "";
  const cleanRow = (row) => ({ ...row, cells: cleanCells, ids: [], marked: [], notes: [], end: null,
    oddUnnamed: 0, markedUnnamed: 0 });

  // "slots 2-79 (C 1-39, H 0-1): all 16 sectors read as d88pick reads them"
  function runWords(run) {
    const first = run.rows[0].slot;
    const last = run.rows.at(-1).slot;
    const heads = run.step === 1 ? "0-1" : String(first & 1);
    const cylinders = first >> 1 === last >> 1 ? `${first >> 1}` : `${first >> 1}-${last >> 1}`;
    const key = run.step === 1 ? "page:clean-run" : first & 1 ? "page:clean-run-odd" : "page:clean-run-even";
    return t(key, `${first}-${last}`, cylinders, heads);
  }

  // A run of clean rows in one line; a click opens its rows below it, and
  // closes them again.
  function foldRow(run) {
    const button = element("button", { type: "button", class: "fold", "aria-expanded": "false",
      text: runWords(run) });
    const row = element("tr", { role: "row", class: "fold-row",
      "data-slots": `${run.rows[0].slot}-${run.rows.at(-1).slot}` },
    element("td", { role: "gridcell", colspan: String(kColumns) }, button));
    let opened = [];
    button.addEventListener("click", () => {
      const open = button.getAttribute("aria-expanded") !== "true";
      button.setAttribute("aria-expanded", String(open));
      opened.forEach((node) => node.remove());
      opened = open ? run.rows.map(cleanRow).flatMap(trackRows) : [];
      row.after(...opened);
      // The map keeps one stop of the Tab key on a cell where it has one.
      const grid = row.closest("table");
      const first = grid.querySelector("td.cell");
      if (first && !grid.querySelector("td.cell[tabindex='0']")) first.tabIndex = 0;
    });
    return row;
  }

  function renderMap(disk) {
    if (!disk.groups.length) return element("p", { text: t("page:no-records") });
    const columns = Array.from({ length: kSectors }, (_, i) => String(kFirstSector + i));
    const head = element("tr", { role: "row" },
      element("th", { role: "columnheader", scope: "col", class: "col-slot", text: t("page:slot") }),
      ...columns.map((label) => element("th", { role: "columnheader", scope: "col", text: label })),
      element("th", { role: "columnheader", scope: "col", class: "records", text: t("page:records") }));
    const grid = element("table", { class: "map", role: "grid",
      "aria-label": t("page:map-label", disk.index) }, element("thead", {}, head));
    const body = element("tbody");
    for (const group of disk.groups) {
      if (group.run) body.append(foldRow(group.run));
      else body.append(...trackRows(group.row));
    }
    grid.append(body);
    const first = grid.querySelector("td.cell");
    if (first) first.tabIndex = 0;
    return grid;
  }

  // The legend lists the letters that the maps show, and only those.
  function renderLegend(view) {
    const used = new Set(view.letters);
    if (!used.size) return null;
    // The cells that say the dump or the image is at fault come first.
    const known = Words.cellLetters();
    const first = (c) => ["marked-error", "marked", "image-ends"].includes(Words.cell(c).code);
    const letters = [...known.filter((c) => used.has(c) && first(c)),
      ...known.filter((c) => used.has(c) && !first(c)), ...[...used].filter((c) => !known.includes(c))];
    const legend = element("ul", { class: "legend", "aria-label": t("page:legend") });
    for (const letter of letters) {
      legend.append(element("li", {}, element("span", { class: cellClass(letter), text: letter }),
        element("span", { text: cellWords(letter) })));
    }
    return legend;
  }

  // A row's sectors opened below it, or closed again.
  function toggleSectors(tr) {
    const open = tr.dataset.open !== "true";
    tr.dataset.open = String(open);
    const next = tr.nextElementSibling;
    if (next && next.classList.contains("sectors")) next.remove();
    if (open) tr.after(tr.sectors());
  }

  // Arrow keys move through a map's cells; the map is one stop of the Tab
  // key, which keeps the page's controls a few presses apart.
  function moveInGrid(event) {
    const cell = event.target.closest("td.cell");
    if (!cell) return;
    const row = cell.parentElement;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      toggleSectors(row);
      return;
    }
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

  // The map's keys, taps and the cells' words, set up once for each container.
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
    container.addEventListener("click", (event) => {
      const row = event.target.closest && event.target.closest("tr.slot-row");
      if (row) toggleSectors(row);
    });
    // A tip placed for another layout would point beside its cell.
    window.addEventListener("resize", () => tips.hide());
  }

  // The letter of a sector read as d88pick reads it, in the words in use;
  // taken again for each report drawn.
  function useWords() {
    const read = Words.cellLetters().find((letter) => Words.cell(letter).code === "read");
    cleanCells = (read || "").repeat(kSectors);
  }

  return { renderMap, renderLegend, wire, useWords };
})();
