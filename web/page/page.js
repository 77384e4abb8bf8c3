"use strict";
// The page's controls: an image chosen or dropped, d88pick's run on it, the
// files it leaves with their downloads, its messages, and d88info's report
// (drawn by ReportView); then edited files put back into a copy of the image
// by d88put's code, its lines and the new image's download.
// document.body.dataset.state says where the image stands: "empty",
// "working", then "done" or "error"; the put section's data-state says the
// same of the last put.
(() => {
  const input = document.getElementById("image");
  const status = document.getElementById("status");
  const result = document.getElementById("result");
  const notice = document.getElementById("image-notice");
  const verdict = document.getElementById("verdict");
  const fileList = document.getElementById("files");
  const messages = document.getElementById("messages");
  const report = document.getElementById("report");
  const downloadAll = document.getElementById("download-all");
  const tip = document.getElementById("cell-tip");
  const putSection = document.getElementById("put");
  const putZone = document.getElementById("put-zone");
  const editedInput = document.getElementById("edited");
  const putStatus = document.getElementById("put-status");
  const putMessages = document.getElementById("put-messages");
  const downloadNew = document.getElementById("download-new");

  // What d88pick's and d88put's exit statuses mean, in the C++'s words.
  const statusWords = (which, status) => {
    const words = D88Engine.viewWords();
    return (words && words[which][String(status)]) || "see its messages";
  };

  let shown = null;  // the image on show: its name, bytes and d88pick's files
  let putResult = null;  // the last put's new image and its name

  function setState(state, text, alert = false) {
    document.body.dataset.state = state;
    status.textContent = text;
    status.setAttribute("role", alert ? "alert" : "status");
  }

  function setPutState(state, text, alert = false) {
    putSection.dataset.state = state;
    putStatus.textContent = text;
    putStatus.setAttribute("role", alert ? "alert" : "status");
  }

  function save(name, bytes, type = "application/octet-stream") {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function zipName(imageName) {
    const base = imageName.replace(/\.[^.]*$/, "") || "d88pick";
    return `${base}-files.zip`;
  }

  const plural = (count, word) => `${count} ${word}${count === 1 ? "" : "s"}`;

  // What the report says of a file beyond its bytes: the sectors the dump
  // marks, and the earlier disks' files of its name that it replaced.
  function fileRemarks(file, reported, run) {
    const remarks = [];
    const disk = run.report && (run.report.disks || [])[file.disk];
    const cut = disk && (disk.files || []).find((entry) => entry.name === file.name);
    if (cut && Array.isArray(cut.marked) && cut.marked.length) {
      remarks.push(`${plural(cut.marked.length, "sector")} marked in the dump`);
    }
    if (Array.isArray(reported.replaced) && reported.replaced.length) {
      remarks.push(`replaces the ${file.name} of disk${reported.replaced.length === 1 ? "" : "s"} ` +
        reported.replaced.join(", "));
    }
    return remarks.map((remark) => `; ${remark}`).join("");
  }

  function renderFiles(run) {
    const reportFiles = run.report && run.report.result ? run.report.result.files || [] : [];
    fileList.replaceChildren();
    for (const file of run.files) {
      const reported = reportFiles.find((entry) => entry.name === file.name) || {};
      const read = typeof reported.read === "number" ? reported.read : file.bytes.length;
      const whole = read === file.bytes.length;
      const item = document.createElement("li");
      Object.assign(item.dataset, { name: file.name, disk: String(file.disk),
        length: String(file.bytes.length), read: String(read) });
      item.className = whole ? "whole" : "short";
      const words = document.createElement("span");
      words.textContent = `${file.name}: ${file.bytes.length} bytes from disk ${file.disk}, ` +
        (whole ? "read in full" : `${read} bytes read, the rest zeros`) +
        fileRemarks(file, reported, run);
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = `Download ${file.name}`;
      button.addEventListener("click", () => save(file.name, file.bytes));
      item.append(words, " ", button);
      fileList.append(item);
    }
    downloadAll.disabled = run.files.length === 0;
  }

  function renderMessages(lines, list) {
    list.replaceChildren();
    for (const line of lines) {
      const item = document.createElement("li");
      item.className = line.stream;
      item.textContent = line.text;
      if (line.stream === "stderr") item.prepend(Object.assign(document.createElement("span"),
        { className: "stream", textContent: "error: " }));
      list.append(item);
    }
    if (!lines.length) list.append(Object.assign(document.createElement("li"),
      { textContent: "(none)" }));
  }

  function resetPut() {
    putResult = null;
    putMessages.replaceChildren();
    downloadNew.hidden = true;
    setPutState("empty", "");
  }

  // The status line: the file, and what the report notes about it as a
  // whole (that it is no D88 image, say).
  function shownText(name, bytes, run) {
    const notes = (run.report.notes || []).map(ReportView.textOf);
    return `${name}: ${bytes.length} bytes, shown below.` +
      (notes.length ? ` Note: ${notes.join("; ")}.` : "");
  }

  async function show(name, bytes) {
    const run = await D88Engine.run(bytes, name);
    // Without a report the bytes could not be opened at all.
    if (!run.report) throw new Error("the image cannot be opened");
    renderFiles(run);
    renderMessages(run.lines, messages);
    verdict.textContent = (run.files.length ? "" : "d88pick leaves no file. ") +
      `d88pick ends with status ${run.status}: ${statusWords("cut_status", run.status)}.`;
    ReportView.useWords(D88Engine.viewWords());
    const about = ReportView.renderNotice(run.report);
    notice.replaceChildren(...(about ? [about] : []));
    ReportView.render(run.report, report, tip);
    shown = { name, bytes, files: run.files };
    resetPut();
    result.hidden = false;
    return run;
  }

  async function take(file) {
    if (!file) return;
    setState("working", `Reading ${file.name}…`);
    tip.hidden = true;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      setState("error", `${file.name} cannot be read: ${error.message || error}.`, true);
      return;
    }
    try {
      const run = await show(file.name, bytes);
      setState("done", shownText(file.name, bytes, run));
    } catch (error) {
      setState("error", `${file.name} cannot be shown: ${error.message || error}.`, true);
    }
  }

  // The edited files under the names they come with: those that d88pick
  // leaves go to d88put, the others are named as left out.
  async function readEdited(files) {
    const wanted = new Set(shown.files.map((file) => file.name));
    const edited = {};
    const leftOut = [];
    for (const file of files) {
      if (wanted.has(file.name)) edited[file.name] = new Uint8Array(await file.arrayBuffer());
      else leftOut.push(file.name);
    }
    return { edited, leftOut };
  }

  function putVerdict(run, edited, leftOut) {
    const parts = [`d88put ends with status ${run.status}: ` +
      `${statusWords("put_status", run.status)}.`];
    if (!Object.keys(edited).length) parts.push("None of the chosen files is one that d88pick leaves here.");
    if (leftOut.length) {
      parts.push(`Left out, as d88pick leaves no file of that name here: ${leftOut.join(", ")}.`);
    }
    return parts.join(" ");
  }

  async function putBack(files) {
    if (!shown || !files.length) return;
    resetPut();
    setPutState("working", `Putting ${plural(files.length, "file")} back…`);
    try {
      const { edited, leftOut } = await readEdited(files);
      const run = await D88Engine.put(shown.bytes, edited, shown.name);
      renderMessages(run.lines, putMessages);
      if (run.image) {
        putResult = { name: run.name, image: run.image };
        downloadNew.textContent = `Download ${run.name}`;
        downloadNew.hidden = false;
      }
      setPutState("done", putVerdict(run, edited, leftOut), run.status === 1);
    } catch (error) {
      setPutState("error", `The files cannot be put back: ${error.message || error}.`, true);
    }
  }

  // The choice is cleared once taken, so that the same file can be chosen
  // again (after an error, or changed on disk); the status line names it.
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
    for (const file of shown.files) entries[file.name] = file.bytes;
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

  // The WebAssembly is compiled at once, so the first image waits for nothing.
  D88Engine.load().catch((error) => setState("error", `The page cannot start: ${error}.`, true));
})();
