"use strict";
// The comparison of two images (or of the two inside a ZIP file), as d88diff
// A B makes it (D88Engine.diff): its verdict in the page's words, its own
// lines as it prints them, its JSON document to download, and the patch of
// A's files into B's that d88diff --patch writes. The section's data-state
// says where the last comparison stands: "empty", "working", then "done" or
// "error".
const ComparePanel = (() => {
  const { t } = Words;
  const { renderMessages } = Parts;
  const byId = (id) => document.getElementById(id);
  const section = byId("task-compare");
  const names = byId("compare-names");
  const state = byId("compare-status");
  const result = byId("compare-result");
  const verdict = byId("compare-verdict");
  const lines = byId("compare-lines");
  const patchLines = byId("compare-patch-lines");
  const swap = byId("compare-swap");

  let pair = null;  // [A, B], each {name, bytes}
  let last = null;  // the last comparison
  let said = ["page:compare-none"];

  function setState(name, words, alert = false) {
    section.dataset.state = name;
    said = words;
    state.textContent = t(...words);
    state.setAttribute("role", alert ? "alert" : "status");
  }

  const base = (name) => name.replace(/\.[^.]*$/, "") || "image";
  const patchName = () => `${base(pair[0].name)}-to-${base(pair[1].name)}.json`;

  function draw() {
    if (!last) return;
    verdict.textContent = t("page:diff-ends", last.status, t(`diff_status:${last.status}`));
    renderMessages(last.lines, lines);
    names.textContent = t("page:compare-pair", pair[0].name, pair[1].name);
    byId("compare-json").disabled = !last.json;
  }

  async function compare() {
    setState("working", ["page:comparing", pair[0].name, pair[1].name]);
    patchLines.replaceChildren();
    try {
      last = await D88Engine.diff(pair[0].bytes, pair[1].bytes, pair[0].name, pair[1].name);
      result.hidden = false;
      draw();
      setState("done", ["page:compared", pair[0].name, pair[1].name]);
    } catch (error) {
      setState("error", ["page:cannot-compare", error.message || error], true);
    }
  }

  // The images of the files chosen or dropped, ZIP and gzip files unpacked:
  // two of them are compared, the first as A.
  async function take(files) {
    if (!files.length) return;
    names.dataset.chosen = "yes";
    names.textContent = files.map((file) => file.name).join(Words.between());
    result.hidden = true;
    setState("working", ["page:reading", names.textContent]);
    const images = [];
    try {
      for (const file of files) {
        const bytes = new Uint8Array(await file.arrayBuffer());
        images.push(...((await Archive.unpacked(file.name, bytes)) || [{ name: file.name, bytes }]));
      }
    } catch (error) {
      setState("error", ["page:cannot-read", names.textContent, error.message || error], true);
      return;
    }
    if (images.length !== 2) {
      setState("error", ["page:compare-two", images.length], true);
      return;
    }
    pair = images;
    await compare();
  }

  swap.addEventListener("click", () => {
    if (!pair) return;
    pair = [pair[1], pair[0]];
    compare();
  });
  byId("compare-json").addEventListener("click", () => {
    if (last && last.json) {
      Downloads.save(`${base(pair[0].name)}-${base(pair[1].name)}-diff.json`, last.json, "application/json");
    }
  });
  byId("compare-patch").addEventListener("click", async () => {
    if (!pair) return;
    const made = await D88Engine.diff(pair[0].bytes, pair[1].bytes, pair[0].name, pair[1].name, patchName());
    // Its lines are the comparison's, then the patch's own.
    renderMessages(made.lines.slice(last.lines.length), patchLines);
    if (made.patch) Downloads.save(patchName(), made.patch, "application/json");
  });

  // The words again, in the language chosen.
  function speak() {
    state.textContent = t(...said);
    draw();
  }

  return { take, speak };
})();
