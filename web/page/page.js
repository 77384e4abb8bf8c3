"use strict";
// The page's controls: an image chosen or dropped (or a ZIP or gzip file of
// one, unpacked here), d88pick's run on it, the files it leaves with their
// downloads and those of each disk, its messages, and d88info's report (drawn
// by ReportView); then edited files put back into a copy of the image by
// d88put's code, its lines and the new image's download. The words are the
// C++'s, in the language chosen (Words).
// document.body.dataset.state says where the image stands: "empty",
// "working", then "done" or "error"; the put section's data-state says the
// same of the last put.
(() => {
  const { t, tn } = Words;
  const { element } = Parts;
  const byId = (id) => document.getElementById(id);
  const input = byId("image");
  const imageName = byId("image-name");
  const members = byId("members");
  const status = byId("status");
  const result = byId("result");
  const notice = byId("image-notice");
  const verdict = byId("verdict");
  const fileList = byId("files");
  const diskDownloads = byId("disk-downloads");
  const diskFiles = byId("disk-files");
  const messages = byId("messages");
  const report = byId("report");
  const downloadAll = byId("download-all");
  const tip = byId("cell-tip");
  const putSection = byId("put");
  const putZone = byId("put-zone");
  const editedInput = byId("edited");
  const editedName = byId("edited-name");
  const putStatus = byId("put-status");
  const putNotes = byId("put-notes");
  const putMessages = byId("put-messages");
  const downloadNew = byId("download-new");

  const shiftJis = new TextDecoder("shift_jis");
  const utf8 = new TextDecoder("utf-8");

  let shown = null;  // the image on show: its name, bytes, d88pick's run, where it came from
  let putResult = null;  // the last put's new image and its name
  // The status lines as keys and values, so that a change of language says
  // them again.
  let statusText = ["page:no-image"];
  let putText = null;

  // A text of the table with `names` as code.
  function withCode(node, text) {
    node.replaceChildren(...text.split("`").map((part, i) =>
      (i % 2 ? element("code", { text: part }) : part)));
  }

  function setState(state, words, alert = false) {
    document.body.dataset.state = state;
    statusText = words;
    status.textContent = t(...words);
    status.setAttribute("role", alert ? "alert" : "status");
  }

  // The put's state, and its verdict: a list of [key, ...values] sentences.
  function setPutState(state, sentences, alert = false) {
    putSection.dataset.state = state;
    putText = sentences;
    putStatus.textContent = sentences.map((words) => t(...words)).join(" ");
    putStatus.setAttribute("role", alert ? "alert" : "status");
  }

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
  function fileRemarks(file, reported, run) {
    let remarks = "";
    const disk = run.report && (run.report.disks || [])[file.disk];
    const cut = disk && (disk.files || []).find((entry) => entry.name === file.name);
    if (cut && Array.isArray(cut.marked) && cut.marked.length) {
      remarks += tn("page:file-marked", cut.marked.length);
    }
    const replaced = Array.isArray(reported.replaced) ? reported.replaced : [];
    if (replaced.length) {
      remarks += t(`page:file-replaces.${replaced.length === 1 ? "1" : "n"}`, file.name, replaced.join(", "));
    }
    return remarks;
  }

  function renderFiles(run) {
    const reportFiles = run.report && run.report.result ? run.report.result.files || [] : [];
    fileList.replaceChildren();
    for (const file of run.files) {
      const reported = reportFiles.find((entry) => entry.name === file.name) || {};
      const read = typeof reported.read === "number" ? reported.read : file.bytes.length;
      const whole = read === file.bytes.length;
      const item = element("li", { class: whole ? "whole" : "short" });
      Object.assign(item.dataset, { name: file.name, disk: String(file.disk),
        length: String(file.bytes.length), read: String(read) });
      const words = element("span", { text: (whole
        ? t("page:file-whole", file.name, file.bytes.length, file.disk)
        : t("page:file-short", file.name, file.bytes.length, file.disk, read)) +
        fileRemarks(file, reported, run) });
      const button = element("button", { type: "button", text: t("page:download", file.name) });
      button.addEventListener("click", () => save(file.name, file.bytes));
      item.append(words, " ", button);
      fileList.append(item);
    }
    downloadAll.disabled = run.files.length === 0;
  }

  // The disks that give files when d88pick is run on each alone: those it
  // cuts, and the user disks after the first, which it passes over here.
  function disksWithFiles(report) {
    return (report.disks || []).filter((disk) => disk.header_read &&
      typeof disk.same_offset_as !== "number" &&
      ((disk.files || []).length || (disk.d88pick_reason || {}).code === "second-user-disk"));
  }

  // What d88pick cuts from a disk alone, run on the disk's bytes: a file
  // that another disk's replaces in the files d88pick leaves goes into the
  // disk's .zip as diskN-NAME, which the put section does not take for
  // the surviving file.
  async function diskZip(disk) {
    const { bytes, run } = shown;
    const alone = bytes.subarray(disk.offset, Math.min(bytes.length, disk.offset + disk.size));
    const cut = await D88Engine.run(alone, `disk${disk.index}.d88`);
    const survivors = new Map(run.files.map((file) => [file.name, file.disk]));
    return fflate.zipSync(Object.fromEntries(cut.files.map((file) => [
      survivors.get(file.name) === disk.index ? file.name : `disk${disk.index}-${file.name}`,
      file.bytes])));
  }

  function renderDiskDownloads(run) {
    const disks = disksWithFiles(run.report);
    const survivors = new Map(run.files.map((file) => [file.name, file.disk]));
    diskFiles.replaceChildren();
    diskDownloads.hidden = disks.length < 2;
    for (const disk of disks) {
      const name = `disk${disk.index}.zip`;
      const button = element("button", { type: "button", class: "disk-download",
        text: t("page:disk-download", disk.index, name) });
      button.addEventListener("click", async () => save(name, await diskZip(disk), "application/zip"));
      const files = (disk.files || []).map((file) => file.name);
      const names = files.length ? files.map((file) => (survivors.get(file) === disk.index ? file
        : t("page:disk-replaced", file, survivors.get(file), `disk${disk.index}-${file}`)))
        : [t("page:disk-passed-over", `disk${disk.index}-M1`)];
      const item = element("li", {}, button, " ", names.join(", "));
      item.dataset.disk = String(disk.index);
      diskFiles.append(item);
    }
  }

  function renderMessages(lines, list) {
    list.replaceChildren();
    for (const line of lines) {
      const item = element("li", { class: line.stream, text: line.text });
      if (line.stream === "stderr") {
        item.prepend(element("span", { class: "stream", text: t("page:error") }));
      }
      list.append(item);
    }
    if (!lines.length) list.append(element("li", { text: t("page:none") }));
  }

  // d88put's lines as the page says them: its new image is not written here
  // but ready to download.
  function putLines(run) {
    const written = `${run.name} written: `;
    return run.lines.map((line) => (line.text.startsWith(written)
      ? { ...line, text: `${run.name} ${t("page:ready")}: ${line.text.slice(written.length)}` } : line));
  }

  function resetPut() {
    putResult = null;
    putMessages.replaceChildren();
    putNotes.replaceChildren();
    downloadNew.hidden = true;
    setPutState("empty", []);
  }

  function draw() {
    const { run } = shown;
    renderFiles(run);
    renderDiskDownloads(run);
    renderMessages(run.lines, messages);
    verdict.textContent = (run.files.length ? "" : `${t("page:no-file-left")} `) +
      t("page:cut-ends", run.status, t(`cut_status:${run.status}`));
    const about = ReportView.renderNotice(run.report);
    notice.replaceChildren(...(about ? [about] : []));
    ReportView.render(run.report, report, tip);
  }

  async function show(name, bytes, from) {
    const run = await D88Engine.run(bytes, name);
    // Without a report the bytes could not be opened at all.
    if (!run.report) throw new Error(t("page:cannot-open"));
    shown = { name, bytes, run, from };
    draw();
    resetPut();
    result.hidden = false;
    setState("done", from ? ["page:shown-from", name, from, bytes.length]
      : ["page:shown", name, bytes.length]);
  }

  async function showOrSay(name, bytes, from) {
    try {
      await show(name, bytes, from);
    } catch (error) {
      setState("error", ["page:cannot-show", name, error.message || error], true);
    }
  }

  // The names of a ZIP file's members, in the order of its central
  // directory: as UTF-8 where a member's flag says so, else as Shift_JIS;
  // each under the name fflate gives it (UTF-8, or a byte a character).
  function zipNames(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const names = new Map();
    let end = -1;
    for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 0xffff); --i) {
      if (view.getUint32(i, true) === 0x06054b50) { end = i; break; }
    }
    if (end < 0) return names;
    let at = view.getUint32(end + 16, true);
    for (let n = view.getUint16(end + 10, true); n > 0 && at + 46 <= bytes.length; --n) {
      if (view.getUint32(at, true) !== 0x02014b50) break;
      const flagged = (view.getUint16(at + 8, true) & 0x800) !== 0;
      const length = view.getUint16(at + 28, true);
      const raw = bytes.subarray(at + 46, at + 46 + length);
      const key = flagged ? utf8.decode(raw) : String.fromCharCode(...raw);
      names.set(key, flagged ? key : shiftJis.decode(raw));
      at += 46 + length + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    }
    return names;
  }

  const isImageName = (name) => /\.(d88|d77|d68)$/i.test(name);
  const baseName = (name) => name.replace(/^.*\//, "");

  // The images of a ZIP file: its members named as images, or its one member.
  function zipImages(bytes) {
    const names = zipNames(bytes);
    const files = Object.entries(fflate.unzipSync(bytes))
      .filter(([key]) => !key.endsWith("/"))
      .map(([key, data]) => ({ name: names.get(key) ?? key, bytes: data }));
    const images = files.filter((file) => isImageName(file.name));
    return images.length || files.length !== 1 ? images : files;
  }

  // A gzip file's one member, named as its header names it, or after the
  // file without its .gz.
  async function gzipImage(name, bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    const data = new Uint8Array(await new Response(stream).arrayBuffer());
    let member = name.replace(/\.gz$/i, "").replace(/\.tgz$/i, ".tar") || "image.d88";
    if (bytes[3] & 0x08) {
      let at = 10 + (bytes[3] & 0x04 ? 2 + (bytes[10] | (bytes[11] << 8)) : 0);
      const start = at;
      while (at < bytes.length && bytes[at] !== 0) ++at;
      if (at > start) member = shiftJis.decode(bytes.subarray(start, at));
    }
    return [{ name: baseName(member), bytes: data }];
  }

  const isZip = (bytes) => bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b &&
    bytes[2] === 0x03 && bytes[3] === 0x04;
  const isGzip = (bytes) => bytes.length >= 10 && bytes[0] === 0x1f && bytes[1] === 0x8b;

  // The images inside an archive the page opens, or null for any other file.
  // An archive that cannot be unpacked is shown as it is, as d88info
  // describes it.
  async function unpacked(name, bytes) {
    try {
      if (isZip(bytes)) return zipImages(bytes).map((file) => ({ ...file, name: baseName(file.name) }));
      if (isGzip(bytes)) return await gzipImage(name, bytes);
    } catch {
      return null;
    }
    return null;
  }

  let offered = null;  // the archive whose images are offered: its name and images

  function offerMembers(name, images) {
    offered = { name, images };
    members.replaceChildren(element("p", { text: t("page:archive-choose", name, images.length) }));
    const list = element("ul", { class: "members" });
    for (const image of images) {
      const button = element("button", { type: "button",
        text: t("page:archive-member", image.name, image.bytes.length) });
      button.dataset.member = image.name;
      button.addEventListener("click", () => {
        setState("working", ["page:reading", image.name]);
        showOrSay(image.name, image.bytes, name);
      });
      list.append(element("li", {}, button));
    }
    members.append(list);
    members.hidden = false;
  }

  async function take(file) {
    if (!file) return;
    imageName.textContent = file.name;
    imageName.dataset.chosen = file.name;
    members.hidden = true;
    members.replaceChildren();
    setState("working", ["page:reading", file.name]);
    tip.hidden = true;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
      // For the benchmark: the browser's own read of the file ends here.
      performance.mark("d88pick-read");
    } catch (error) {
      setState("error", ["page:cannot-read", file.name, error.message || error], true);
      return;
    }
    const images = await unpacked(file.name, bytes);
    if (images === null) {
      await showOrSay(file.name, bytes, null);
    } else if (images.length === 1) {
      await showOrSay(images[0].name, images[0].bytes, file.name);
    } else if (!images.length) {
      setState("error", ["page:archive-empty", file.name], true);
    } else {
      offerMembers(file.name, images);
      setState("done", ["page:archive-choose", file.name, images.length]);
    }
  }

  // A name as a browser gives a file downloaded again ("M6 (1)", "M6(1)",
  // "M6.bin"): the name d88pick gave it, or null.
  function downloadedAs(name, wanted) {
    const found = /^(.+?)(?: ?\(\d+\))?(?:\.bin)?$/.exec(name);
    return found && found[1] !== name && wanted.has(found[1]) ? found[1] : null;
  }

  // The edited files by the names d88pick gives them: a name a browser
  // gives a second download is taken for d88pick's, and said so; two files
  // for one name are said, and nothing is put; the others are left out.
  async function readEdited(files) {
    const wanted = new Set(shown.run.files.map((file) => file.name));
    const edited = {};
    const chosenAs = new Map();
    const leftOut = [];
    const renamed = [];
    const twice = [];
    for (const file of files) {
      const name = wanted.has(file.name) ? file.name : downloadedAs(file.name, wanted);
      if (name === null) { leftOut.push(file.name); continue; }
      if (name !== file.name) renamed.push([file.name, name]);
      if (chosenAs.has(name)) { twice.push([chosenAs.get(name), file.name]); continue; }
      chosenAs.set(name, file.name);
      edited[name] = new Uint8Array(await file.arrayBuffer());
    }
    return { edited, leftOut, renamed, twice };
  }

  function putVerdict(run, edited, leftOut) {
    const sentences = [["page:put-ends", run.status, t(`put_status:${run.status}`)]];
    if (!Object.keys(edited).length) sentences.push(["page:put-none"]);
    if (leftOut.length) sentences.push(["page:put-left-out", leftOut.join(", ")]);
    return sentences;
  }

  async function putBack(files) {
    if (!shown || !files.length) return;
    editedName.textContent = files.map((file) => file.name).join(", ");
    editedName.dataset.chosen = editedName.textContent;
    resetPut();
    setPutState("working", [[`page:putting.${files.length === 1 ? "1" : "n"}`, files.length]]);
    try {
      const { edited, leftOut, renamed, twice } = await readEdited(files);
      putNotes.replaceChildren(...renamed.map(([from, to]) =>
        element("li", { text: t("page:put-renamed", from, to) })));
      if (twice.length) {
        setPutState("done", twice.map(([first, second]) => ["page:put-twice", first, second]), true);
        return;
      }
      const run = await D88Engine.put(shown.bytes, edited, shown.name);
      renderMessages(putLines(run), putMessages);
      if (run.image) {
        putResult = { name: run.name, image: run.image };
        downloadNew.textContent = t("page:download", run.name);
        downloadNew.hidden = false;
      }
      setPutState("done", putVerdict(run, edited, leftOut), run.status === 1);
    } catch (error) {
      setPutState("error", [["page:put-error", error.message || error]], true);
    }
  }

  // The page's fixed words and everything drawn, in the language chosen.
  function speak() {
    document.title = t("page:title");
    for (const node of document.querySelectorAll("[data-words]")) {
      if (node.dataset.chosen) continue;
      withCode(node, t(node.dataset.words));
    }
    for (const node of document.querySelectorAll("[data-words-label]")) {
      node.setAttribute("aria-label", t(node.dataset.wordsLabel));
    }
    for (const button of document.querySelectorAll("[data-language]")) {
      button.setAttribute("aria-pressed", String(button.dataset.language === Words.language()));
    }
    status.textContent = t(...statusText);
    if (putText) putStatus.textContent = putText.map((words) => t(...words)).join(" ");
    if (shown) draw();
    if (offered && !members.hidden) offerMembers(offered.name, offered.images);
    if (putResult) downloadNew.textContent = t("page:download", putResult.name);
  }

  for (const button of document.querySelectorAll("[data-language]")) {
    button.addEventListener("click", () => {
      Words.set(button.dataset.language, true);
      speak();
    });
  }

  // The choice is cleared once taken, so that the same file can be chosen
  // again (after an error, or changed on disk); the name beside the chooser
  // says which was.
  input.addEventListener("change", () => {
    const file = input.files[0];
    input.value = "";
    take(file);
  });
  editedInput.addEventListener("change", () => {
    const files = [...editedInput.files];
    editedInput.value = "";
    putBack(files);
  });
  downloadAll.addEventListener("click", () => {
    if (!shown) return;
    const entries = {};
    for (const file of shown.run.files) entries[file.name] = file.bytes;
    save(zipName(shown.name), fflate.zipSync(entries), "application/zip");
  });
  downloadNew.addEventListener("click", () => {
    if (putResult) save(putResult.name, putResult.image);
  });

  // Files dropped on the put section are edited files; an image dropped
  // anywhere else on the page is shown.
  const inPut = (event) => putSection.contains(event.target);
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.toggle("dragging", !inPut(event));
    putZone.classList.toggle("dragging", inPut(event));
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget) return;
    document.body.classList.remove("dragging");
    putZone.classList.remove("dragging");
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    putZone.classList.remove("dragging");
    const files = event.dataTransfer ? [...event.dataTransfer.files] : [];
    if (inPut(event)) putBack(files);
    else if (files[0]) take(files[0]);
  });

  // The WebAssembly is compiled at once, so the first image waits for nothing;
  // its words are the page's.
  D88Engine.load().then(() => {
    Words.use(D88Engine.viewWords());
    Words.set(Words.language(), false);
    speak();
  }).catch((error) => setState("error", ["page:cannot-start", String(error)], true));
})();
