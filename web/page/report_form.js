"use strict";
// The report as the view draws it, read from the form that the WebAssembly
// builds for it (web/view_form.cpp, which says its lines): the file, the
// files d88pick leaves, and each disk or run of disks with its map's rows
// already folded and its notes in both languages. Nothing is worked out
// here but the objects the lines make.
const ReportForm = (() => {
  const unescaped = (field) => (field.includes("\\")
    ? field.replace(/\\(.)/g, (whole, ch) => (ch === "t" ? "\t" : ch === "n" ? "\n" : ch)) : field);
  const number = Number;
  const flag = (field) => field === "1";
  const orNull = (value) => (value < 0 ? null : value);

  function read(text) {
    const view = { size: -1, distinctDisks: 0, zeroPadding: false, readError: false, status: 0,
      letters: [], notes: [], files: [], disks: [] };
    let disk = null;
    let row = null;
    let file = null;
    const notePlaces = {
      image: () => view.notes,
      disk: () => disk.notes,
      row: () => row.notes,
      dfile: () => file.notes,
    };
    const single = { kind: "kindReason", passed: "passed", identifying: "identifyingReason" };
    for (const line of text.split("\n")) {
      if (!line) continue;
      const [tag, ...fields] = line.split("\t").map(unescaped);
      switch (tag) {
        case "file": {
          const [size, distinct, padding, readError, status, letters] = fields;
          Object.assign(view, { size: number(size), distinctDisks: number(distinct),
            zeroPadding: flag(padding), readError: flag(readError), status: number(status),
            letters: [...letters] });
          break;
        }
        case "result": {
          const [name, from, length, readBytes, replaced] = fields;
          view.files.push({ name, disk: number(from), length: number(length), read: number(readBytes),
            replaced: replaced ? replaced.split(",").map(number) : [] });
          break;
        }
        case "disk": {
          const [index, headerRead, offset, size, name, decoded, nameHex, media, mediaName,
            writeProtect, writeProtectName, tableSlots, sameOffsetAs, kind, d88pick,
            identifyingRead, identifyingByte] = fields;
          disk = { index: number(index), last: number(index), count: 1,
            headerRead: flag(headerRead), offset: number(offset), size: number(size),
            name: flag(decoded) ? name : null, nameHex, media: number(media), mediaName,
            writeProtect: number(writeProtect), writeProtectName, tableSlots: number(tableSlots),
            sameOffsetAs: orNull(number(sameOffsetAs)), kind, passedOver: d88pick === "passed-over",
            identifyingRead: flag(identifyingRead), identifyingByte: orNull(number(identifyingByte)),
            notes: [], kindReason: null, passed: null, identifyingReason: null, groups: [],
            slotsOutside: "", slotsPastEnd: "", files: [] };
          view.disks.push(disk);
          break;
        }
        case "joins":
          disk.last = number(fields[0]);
          disk.count += 1;
          break;
        case "row": {
          const [slot, records, full, cells, oddUnnamed, markedUnnamed] = fields;
          row = { slot: number(slot), records: number(records), full: flag(full), cells,
            oddUnnamed: number(oddUnnamed), markedUnnamed: number(markedUnnamed), ids: [],
            marked: [], notes: [], end: null };
          disk.groups.push({ row });
          break;
        }
        case "id": {
          const [c, h, r, n] = fields.map(number);
          row.ids.push({ c, h, r, n });
          break;
        }
        case "mark": {
          const [r, status, statusName, deleted, density] = fields;
          row.marked.push({ r: number(r), status: number(status), statusName,
            deleted: flag(deleted), density });
          break;
        }
        case "run": {
          const rows = fields[1].split(" ").map((item) => {
            const [slot, records] = item.split(":");
            return { slot: number(slot), records: parseInt(records, 10), full: records.endsWith("+") };
          });
          disk.groups.push({ run: { step: number(fields[0]), rows } });
          break;
        }
        case "slots":
          [disk.slotsOutside, disk.slotsPastEnd] = fields;
          break;
        case "dfile": {
          const [name, slot, c, h, r, length, readBytes, stopSlot, stopR, marked] = fields;
          file = { name, slot: number(slot), c: number(c), h: number(h), r: number(r),
            length: number(length), read: number(readBytes), stopSlot: number(stopSlot),
            stopR: number(stopR), marked: number(marked), stop: null, notes: [] };
          disk.files.push(file);
          break;
        }
        case "note": {
          const [place, code, en, ja] = fields;
          const note = { code, en, ja };
          if (place in notePlaces) notePlaces[place]().push(note);
          else if (place in single) disk[single[place]] = note;
          else if (place === "end") row.end = note;
          else if (place === "stop") file.stop = note;
          break;
        }
        default:
          break;
      }
    }
    return view;
  }

  return { read };
})();
