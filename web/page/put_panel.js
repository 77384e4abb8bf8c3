"use strict";
// Edited files put back into the image shown: their names taken for the
// names d88pick gives, d88put's plan and checks run on the image in memory
// (D88Engine.put), its lines and verdict, and the new image's download,
// which Downloads saves, or its patch, or a page that applies the patch
// (PatcherSaver). The section's data-state says where the last put stands:
// "empty", "working", then "done" or "error".
const PutPanel = (() => {
  const { t } = Words;
  const { element, renderMessages } = Parts;
  const byId = (id) => document.getElementById(id);
  const putSection = byId("put");
  const editedName = byId("edited-name");
  const putStatus = byId("put-status");
  const putNotes = byId("put-notes");
  const putMessages = byId("put-messages");
  const putLinesBox = byId("put-lines-box");
  const downloadNew = byId("download-new");
  const downloadPatch = byId("download-patch");

  let shown = null;  // the image that edited files go into: its name, bytes and d88pick's run
  let putResult = null;  // the last put's new image and its name, and the edited files
  // The put's verdict as keys and values, so that a change of language says
  // it again.
  let putText = null;

  // The put's state, and its verdict: a list of [key, ...values] sentences.
  function setPutState(state, sentences, alert = false) {
    putSection.dataset.state = state;
    putText = sentences;
    putStatus.textContent = sentences.map((words) => t(...words)).join(" ");
    putStatus.setAttribute("role", alert ? "alert" : "status");
  }

  const saver = PatcherSaver.form("put");

  function resetPut() {
    putResult = null;
    saver.show(false);
    putMessages.replaceChildren();
    putLinesBox.hidden = true;
    putNotes.replaceChildren();
    downloadNew.hidden = true;
    downloadPatch.hidden = true;
    setPutState("empty", []);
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
  async function readEdited(files, wanted) {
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
    if (run.image) sentences.push(["page:put-ready", run.name]);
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
      const wanted = new Set(shown.run.files.map((file) => file.name));
      const { edited, leftOut, renamed, twice } = await readEdited(files, wanted);
      putNotes.replaceChildren(...renamed.map(([from, to]) =>
        element("li", { text: t("page:put-renamed", from, to) })));
      if (twice.length) {
        setPutState("done", twice.map(([first, second]) => ["page:put-twice", first, second]), true);
        return;
      }
      const run = await D88Engine.put(shown.bytes, edited, shown.name);
      renderMessages(run.lines, putMessages);
      // d88put's own lines are open to read where the put is refused or
      // incomplete.
      putLinesBox.hidden = false;
      putLinesBox.open = run.status !== 0;
      if (run.image) {
        putResult = { name: run.name, image: run.image, edited };
        downloadNew.textContent = t("page:download", run.name);
        downloadNew.hidden = false;
        downloadPatch.hidden = false;
        saver.show(true);
      }
      setPutState("done", putVerdict(run, edited, leftOut), run.status === 1);
    } catch (error) {
      setPutState("error", [["page:put-error", error.message || error]], true);
    }
  }

  // The image shown, which edited files go into from now on; the last put
  // is cleared.
  function show(image) {
    shown = image;
    resetPut();
  }

  // The put's words again, in the language chosen.
  function speak() {
    if (putText) putStatus.textContent = putText.map((words) => t(...words)).join(" ");
    if (putResult) downloadNew.textContent = t("page:download", putResult.name);
    saver.speak();
  }

  function saveNew() {
    if (putResult) Downloads.save(putResult.name, putResult.image);
  }

  // The same edited files as d88put --make-patch's patch, IMAGE-patch.json:
  // its name and bytes, or null where none is made, whose lines say why.
  async function madePatch() {
    if (!putResult) return null;
    const name = `${shown.name.replace(/\.[^.]*$/, "") || "image"}-patch.json`;
    const made = await D88Engine.makePatch(shown.bytes, putResult.edited, shown.name, name);
    if (made.json) return { name, bytes: new TextEncoder().encode(made.json) };
    renderMessages(made.lines, putMessages);
    return null;
  }

  async function savePatch() {
    const patch = await madePatch();
    if (patch) Downloads.save(patch.name, patch.bytes, "application/json");
  }

  // A page that applies the same patch.
  async function savePatcher() {
    await saver.save(await madePatch());
  }

  return { show, putBack, speak, saveNew, savePatch, savePatcher, readEdited };
})();
