"use strict";
// The page's controls: an image chosen or dropped (or a ZIP or gzip file of
// one, unpacked by Archive), d88pick's run on it, the files it leaves with
// their downloads and those of each disk (Downloads), its messages, and
// d88info's report (drawn by ReportView); then edited files put back into a
// copy of the image (PutPanel). The words are the C++'s, in the language
// chosen (Words), and the language switch says them all again.
// document.body.dataset.state says where the image stands: "empty",
// "working", then "done" or "error"; the put section's data-state says the
// same of the last put.
(() => {
  const { t } = Words;
  const { element, renderMessages } = Parts;
  const byId = (id) => document.getElementById(id);
  const input = byId("image");
  const imageName = byId("image-name");
  const members = byId("members");
  const status = byId("status");
  const result = byId("result");
  const notice = byId("image-notice");
  const verdict = byId("verdict");
  const messages = byId("messages");
  const messagesBox = byId("messages-box");
  const report = byId("report");
  const downloadAll = byId("download-all");
  const tip = byId("cell-tip");
  const putSection = byId("put");
  const putZone = byId("put-zone");
  const editedInput = byId("edited");
  const downloadNew = byId("download-new");

  let shown = null;  // the image on show: its name, bytes, d88pick's run, where it came from
  // The status lines as keys and values, so that a change of language says
  // them again.
  let statusText = ["page:no-image"];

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

  function draw() {
    const { run } = shown;
    Downloads.render(shown);
    renderMessages(run.lines, messages);
    // d88pick's lines are open to read where they say a problem.
    messagesBox.open = run.lines.some((line) => line.stream === "stderr");
    verdict.textContent = (run.files.length ? "" : `${t("page:no-file-left")} `) +
      t("page:cut-ends", run.status, t(`cut_status:${run.status}`));
    const about = ReportView.renderNotice(run.view);
    notice.replaceChildren(...(about ? [about] : []));
    ReportView.render(run.view, shown.name, report, tip);
  }

  async function show(name, bytes, from) {
    const run = await D88Engine.run(bytes, name, { view: true });
    // Without a report the bytes could not be opened at all.
    if (!run.view) throw new Error(t("page:cannot-open"));
    shown = { name, bytes, run, from };
    draw();
    PutPanel.show(shown);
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

  let offered = null;  // the archive whose images are offered: its name and images

  function offerMembers(name, images) {
    offered = { name, images };
    // The status above says to choose one; the list is named by it.
    members.replaceChildren();
    const list = element("ul", { class: "members", "aria-labelledby": "status" });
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
    const images = await Archive.unpacked(file.name, bytes);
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
    PutPanel.speak();
    Object.values(panels).forEach((panel) => panel.speak());
    if (shown) draw();
    if (offered && !members.hidden) offerMembers(offered.name, offered.images);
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
    PutPanel.putBack(files);
  });
  downloadAll.addEventListener("click", () => {
    if (shown) Downloads.saveAll(shown);
  });
  byId("download-json").addEventListener("click", () => {
    if (shown) Downloads.saveReport(shown);
  });
  downloadNew.addEventListener("click", () => PutPanel.saveNew());
  byId("download-patch").addEventListener("click", () => PutPanel.savePatch());
  byId("put-patcher-save").addEventListener("click", () => PutPanel.savePatcher());
  byId("patch-patcher-save").addEventListener("click", () => PatchPanel.savePatcher());

  // The tasks, each reached from the top of the page: one is shown at a
  // time, and files dropped anywhere on the page go to it.
  const panels = { compare: ComparePanel, patch: PatchPanel, collection: CollectionPanel,
    patcher: PatcherPanel };
  let task = "cut";
  function showTask(name) {
    task = name;
    for (const section of document.querySelectorAll("section.task")) {
      section.hidden = section.dataset.task !== name;
    }
    for (const button of document.querySelectorAll("[data-task]:not(section)")) {
      button.setAttribute("aria-pressed", String(button.dataset.task === name));
    }
  }
  for (const button of document.querySelectorAll("nav.tasks [data-task]")) {
    button.addEventListener("click", () => showTask(button.dataset.task));
  }
  for (const [id, panel] of [["compare-files", ComparePanel], ["patch-files", PatchPanel],
    ["collection-files", CollectionPanel], ["patcher-image", PatcherPanel]]) {
    const chooser = byId(id);
    chooser.addEventListener("change", () => {
      const files = [...chooser.files];
      chooser.value = "";
      panel.take(files);
    });
  }
  // A collection's image opened in full, in the task that shows images.
  CollectionPanel.opener((name, bytes, from) => {
    showTask("cut");
    setState("working", ["page:reading", name]);
    imageName.textContent = name;
    imageName.dataset.chosen = name;
    showOrSay(name, bytes, from);
  });

  // Files dropped on the put section are edited files; an image dropped
  // anywhere else on the page is shown; in another task, what is dropped is
  // that task's.
  const inPut = (event) => task === "cut" && putSection.contains(event.target);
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
    if (task !== "cut") panels[task].take(files);
    else if (inPut(event)) PutPanel.putBack(files);
    else if (files[0]) take(files[0]);
  });

  // A page that carries a patch is its patcher, told once the page is
  // parsed, as the patch's block follows the scripts.
  const parsed = new Promise((resolve) => {
    if (document.readyState !== "loading") resolve();
    else document.addEventListener("DOMContentLoaded", resolve, { once: true });
  }).then(() => {
    if (PatcherPanel.carried()) showTask("patcher");
  });

  // The WebAssembly is compiled at once, so the first image waits for nothing;
  // its words are the page's.
  Promise.all([D88Engine.load(), parsed]).then(() => {
    Words.use(D88Engine.viewWords());
    Words.set(Words.language(), false);
    speak();
  }).catch((error) => setState("error", ["page:cannot-start", String(error)], true));
})();
