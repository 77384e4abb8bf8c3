"use strict";
// A patch applied to an image, as d88put --patch PATCH IMAGE NEW applies it
// (D88Engine.patch): the image (or the one inside a ZIP or gzip file) and the
// patch (the JSON that d88put --make-patch and d88diff --patch write) chosen
// or dropped together or one after the other, d88put's lines as it prints
// them, its verdict in the page's words, and NEW to download, named as
// d88put names it; then a page that applies the patch (PatcherSaver). A
// page that carries a patch of its own is its patcher instead
// (PatcherPanel). The section's data-state says where the last patch
// stands: "empty", "working", then "done" or "error".
const PatchPanel = (() => {
  const { t } = Words;
  const { renderMessages } = Parts;
  const byId = (id) => document.getElementById(id);
  const section = byId("task-patch");
  const chosen = byId("patch-chosen");
  const state = byId("patch-status");
  const result = byId("patch-result");
  const verdict = byId("patch-verdict");
  const lines = byId("patch-lines");
  const download = byId("patch-download");

  let image = null;  // {name, bytes}
  let patch = null;  // {name, bytes}
  let last = null;
  let said = ["page:patch-none"];

  function setState(name, words, alert = false) {
    section.dataset.state = name;
    said = words;
    state.textContent = t(...words);
    state.setAttribute("role", alert ? "alert" : "status");
  }

  const saver = PatcherSaver.form("patch");

  function draw() {
    chosen.textContent = t("page:patch-chosen", image ? image.name : t("page:none-value"),
      patch ? patch.name : t("page:none-value"));
    if (!last) return;
    verdict.textContent = t("page:put-ends", last.status, t(`put_status:${last.status}`)) +
      (last.image ? ` ${t("page:put-ready", last.name)}` : "");
    renderMessages(last.lines, lines);
    download.hidden = !last.image;
    download.textContent = t("page:download", last.name);
  }

  async function apply() {
    draw();
    if (!image || !patch) {
      setState("empty", [image ? "page:patch-wants-patch" : "page:patch-wants-image"]);
      return;
    }
    setState("working", ["page:patching", patch.name, image.name]);
    try {
      last = await D88Engine.patch(image.bytes, patch.bytes, image.name, patch.name);
      result.hidden = false;
      draw();
      setState("done", [last.status === 1 ? "page:patch-refused" : "page:patched", patch.name,
        image.name], last.status === 1);
    } catch (error) {
      setState("error", ["page:cannot-patch", error.message || error], true);
    }
  }

  const isPatch = (name, bytes) => /\.json$/i.test(name) || bytes[0] === 0x7b;

  // The files chosen or dropped: a patch, an image, or both.
  async function take(files) {
    if (!files.length) return;
    result.hidden = true;
    last = null;
    try {
      for (const file of files) {
        const bytes = new Uint8Array(await file.arrayBuffer());
        if (isPatch(file.name, bytes)) {
          patch = { name: file.name, bytes };
          saver.show(true);
          continue;
        }
        const images = (await Archive.unpacked(file.name, bytes)) || [{ name: file.name, bytes }];
        if (images.length !== 1) {
          setState("error", ["page:patch-one-image", file.name, images.length], true);
          return;
        }
        image = images[0];
      }
    } catch (error) {
      setState("error", ["page:cannot-read", files.map((file) => file.name).join(Words.between()),
        error.message || error], true);
      return;
    }
    await apply();
  }

  download.addEventListener("click", () => {
    if (last && last.image) Downloads.save(last.name, last.image);
  });

  function speak() {
    state.textContent = t(...said);
    saver.speak();
    draw();
  }

  // A page that applies the patch chosen.
  const savePatcher = () => saver.save(patch);

  return { take, speak, savePatcher };
})();
