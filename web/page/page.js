"use strict";
// The page's controls: an image chosen or dropped, d88pick's run on it, the
// files it leaves with their downloads, its messages, and d88info's report
// (drawn by ReportView). document.body.dataset.state says where it stands:
// "empty", "working", then "done" or "error".
(() => {
  const input = document.getElementById("image");
  const status = document.getElementById("status");
  const result = document.getElementById("result");
  const verdict = document.getElementById("verdict");
  const fileList = document.getElementById("files");
  const messages = document.getElementById("messages");
  const report = document.getElementById("report");
  const downloadAll = document.getElementById("download-all");
  const tip = document.getElementById("cell-tip");

  // d88pick's exit statuses, as its manual page gives them.
  const kStatusWords = {
    0: "every file was read in full and written",
    1: "the image cannot be opened; nothing is done",
    2: "some file is incomplete, or the image could not be read in full or ends inside a disk",
  };

  let shown = null;  // the image on show: its name and d88pick's files

  function setState(state, text, alert = false) {
    document.body.dataset.state = state;
    status.textContent = text;
    status.setAttribute("role", alert ? "alert" : "status");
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

  function renderFiles(files, reportFiles) {
    fileList.replaceChildren();
    for (const file of files) {
      const reported = reportFiles.find((entry) => entry.name === file.name) || {};
      const read = typeof reported.read === "number" ? reported.read : file.bytes.length;
      const whole = read === file.bytes.length;
      const item = document.createElement("li");
      Object.assign(item.dataset, { name: file.name, disk: String(file.disk),
        length: String(file.bytes.length), read: String(read) });
      item.className = whole ? "whole" : "short";
      const words = document.createElement("span");
      words.textContent = `${file.name}: ${file.bytes.length} bytes from disk ${file.disk}, ` +
        (whole ? "read in full" : `${read} bytes read, the rest zeros`);
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = `Download ${file.name}`;
      button.addEventListener("click", () => save(file.name, file.bytes));
      item.append(words, " ", button);
      fileList.append(item);
    }
    downloadAll.disabled = files.length === 0;
  }

  function renderMessages(lines) {
    messages.replaceChildren();
    for (const line of lines) {
      const item = document.createElement("li");
      item.className = line.stream;
      item.textContent = line.text;
      if (line.stream === "stderr") item.prepend(Object.assign(document.createElement("span"),
        { className: "stream", textContent: "error: " }));
      messages.append(item);
    }
    if (!lines.length) messages.append(Object.assign(document.createElement("li"),
      { textContent: "(none)" }));
  }

  async function show(name, bytes) {
    const run = await D88Engine.run(bytes, name);
    const files = run.report && run.report.result ? run.report.result.files || [] : [];
    renderFiles(run.files, files);
    renderMessages(run.lines);
    verdict.textContent = (run.files.length ? "" : "d88pick leaves no file. ") +
      `d88pick ends with status ${run.status}: ${kStatusWords[run.status] || "see its messages"}.`;
    ReportView.render(run.report, report, tip);
    shown = { name, files: run.files };
    result.hidden = false;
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
      await show(file.name, bytes);
      setState("done", `${file.name}: ${bytes.length} bytes, shown below.`);
    } catch (error) {
      setState("error", `${file.name} cannot be shown: ${error.message || error}.`, true);
    }
  }

  // The choice is cleared once taken, so that the same file can be chosen
  // again (after an error, or changed on disk); the status line names it.
  input.addEventListener("change", () => {
    const file = input.files[0];
    input.value = "";
    take(file);
  });
  downloadAll.addEventListener("click", () => {
    if (!shown) return;
    const entries = {};
    for (const file of shown.files) entries[file.name] = file.bytes;
    save(zipName(shown.name), fflate.zipSync(entries), "application/zip");
  });

  // An image dropped anywhere on the page.
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", (event) => {
    if (!event.relatedTarget) document.body.classList.remove("dragging");
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) take(file);
  });

  // The WebAssembly is compiled at once, so the first image waits for nothing.
  D88Engine.load().catch((error) => setState("error", `The page cannot start: ${error}.`, true));
})();
