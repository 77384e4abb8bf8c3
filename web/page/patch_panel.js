"use strict";
// A patch applied to an image, as d88put --patch PATCH IMAGE NEW applies it
// (D88Engine.patch): the image (or the one inside a ZIP or gzip file) and the
// patch (the JSON that d88put --make-patch and d88diff --patch write) chosen
// or dropped together or one after the other, d88put's lines as it prints
// them, its verdict in the page's words, and NEW to download, named as
// d88put names it. A page may carry a patch of its own in a
// <script type="application/json" id="d88-patch"> block, outside the
// scripts the policy names by their hashes: the task then opens with it,
// and takes only the image. The section's data-state says where the last
// patch stands: "empty", "working", then "done" or "error".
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

  // The patch inside the page, if it carries one.
  function embedded() {
    const block = byId("d88-patch");
    if (!block || !block.textContent.trim()) return null;
    return { name: block.dataset.name || "patch.json", bytes: new TextEncoder().encode(block.textContent) };
  }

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
        if (isPatch(file.name, bytes) && !embedded()) {
          patch = { name: file.name, bytes };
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
    draw();
  }

  // Whether the page carries a patch, which the task then holds; asked once
  // the page is parsed, as the block may follow the scripts.
  function carried() {
    const own = embedded();
    if (own) patch = own;
    return own !== null;
  }

  return { take, speak, carried };
})();
