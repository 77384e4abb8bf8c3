"use strict";
// The downloads of what d88pick leaves: each file, all of them as
// IMAGE-files.zip, and, where more than one disk gives files, what d88pick
// cuts from each disk alone as diskN.zip.
const Downloads = (() => {
  const { t, tn } = Words;
  const { element } = Parts;
  const byId = (id) => document.getElementById(id);
  const fileList = byId("files");
  const diskDownloads = byId("disk-downloads");
  const diskFiles = byId("disk-files");
  const downloadAll = byId("download-all");

  function save(name, bytes, type = "application/octet-stream") {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = element("a", { href: url, download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function zipName(name) {
    const base = name.replace(/\.[^.]*$/, "") || "d88pick";
    return `${base}-files.zip`;
  }

  // What the report says of a file beyond its bytes: the sectors the dump
  // marks, and the earlier disks' files of its name that it replaced.
  function fileRemarks(file, reported, view) {
    const remarks = [];
    const disk = view.disks.find((entry) => entry.index === file.disk);
    const cut = disk && disk.files.find((entry) => entry.name === file.name);
    if (cut && cut.marked) remarks.push(tn("page:file-marked", cut.marked));
    if (reported.replaced.length) {
      remarks.push(tn("page:file-replaces", reported.replaced.length, file.name,
        reported.replaced.join(Words.between())));
    }
    return remarks;
  }

  // A file as a tile of the grid: its download, its length and how much of
  // it was read, and what the report says of it beyond that.
  function renderFiles(run) {
    fileList.replaceChildren();
    for (const file of run.files) {
      const reported = run.view.files.find((entry) => entry.name === file.name) ||
        { read: file.bytes.length, replaced: [] };
      const whole = reported.read === file.bytes.length;
      const item = element("li", { class: whole ? "whole" : "short" });
      Object.assign(item.dataset, { name: file.name, disk: String(file.disk),
        length: String(file.bytes.length), read: String(reported.read) });
      const button = element("button", { type: "button", text: t("page:download", file.name) });
      button.addEventListener("click", () => save(file.name, file.bytes));
      const facts = whole ? [t("page:file-facts", file.bytes.length, file.disk), t("page:read-in-full")]
        : [t("page:file-short", file.name, file.bytes.length, file.disk, reported.read)];
      item.append(button, element("span", { class: "file-facts",
        text: [...facts, ...fileRemarks(file, reported, run.view)].join(Words.between()) }));
      fileList.append(item);
    }
    downloadAll.disabled = run.files.length === 0;
  }

  // The disks that give files when d88pick is run on each alone: those it
  // cuts, and the user disks after the first, which it passes over here.
  function disksWithFiles(view) {
    return view.disks.filter((disk) => disk.headerRead && disk.sameOffsetAs === null &&
      (disk.files.length || (disk.passed && disk.passed.code === "second-user-disk")));
  }

  // What d88pick cuts from a disk alone, run on the disk's bytes: a file
  // that another disk's replaces in the files d88pick leaves goes into the
  // disk's .zip as diskN-NAME, which the put section does not take for
  // the surviving file.
  async function diskZip(shown, disk) {
    const { bytes, run } = shown;
    const alone = bytes.subarray(disk.offset, Math.min(bytes.length, disk.offset + disk.size));
    const cut = await D88Engine.run(alone, `disk${disk.index}.d88`);
    const survivors = new Map(run.files.map((file) => [file.name, file.disk]));
    return fflate.zipSync(Object.fromEntries(cut.files.map((file) => [
      survivors.get(file.name) === disk.index ? file.name : `disk${disk.index}-${file.name}`,
      file.bytes])));
  }

  function renderDiskDownloads(shown) {
    const { run } = shown;
    const disks = disksWithFiles(run.view);
    const survivors = new Map(run.files.map((file) => [file.name, file.disk]));
    diskFiles.replaceChildren();
    diskDownloads.hidden = disks.length < 2;
    for (const disk of disks) {
      const name = `disk${disk.index}.zip`;
      const button = element("button", { type: "button", class: "disk-download",
        text: t("page:disk-download", disk.index, name) });
      button.addEventListener("click", async () => save(name, await diskZip(shown, disk), "application/zip"));
      const files = disk.files.map((file) => file.name);
      const names = files.length ? files.map((file) => (survivors.get(file) === disk.index ? file
        : t("page:disk-replaced", file, survivors.get(file), `disk${disk.index}-${file}`)))
        : [t("page:disk-passed-over", `disk${disk.index}-M1`)];
      const item = element("li", {}, button, " ", names.join(Words.between()));
      item.dataset.disk = String(disk.index);
      diskFiles.append(item);
    }
  }

  // All the files that d88pick leaves from the image shown, as one .zip.
  function saveAll(shown) {
    const entries = {};
    for (const file of shown.run.files) entries[file.name] = file.bytes;
    save(zipName(shown.name), fflate.zipSync(entries), "application/zip");
  }

  // d88info --json's document of the image shown, as IMAGE-info.json.
  function saveReport(shown) {
    const base = shown.name.replace(/\.[^.]*$/, "") || "image";
    save(`${base}-info.json`, shown.run.reportText(), "application/json");
  }

  // The files of the image shown, and the downloads of its disks.
  function render(shown) {
    renderFiles(shown.run);
    renderDiskDownloads(shown);
  }

  return { render, save, saveAll, saveReport, zipName };
})();
