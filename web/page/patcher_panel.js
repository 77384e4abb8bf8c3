"use strict";
// The page as a patcher: a page that carries a patch (PatcherPage) offers
// this one task, under the patch's title. It names the SHA-256 of the page
// it was made from and of the patch, and checks both: the patch's bytes
// against the digest recorded beside them (a patch that differs is not
// applied), this page without its patch against the page it names. The
// image chosen or dropped anywhere (or the one inside a ZIP or gzip file)
// is patched as d88put --patch PATCH IMAGE NEW patches it (D88Engine.patch):
// its lines under the disk each file is on, as the cut of the image names
// the disks, its verdict, and NEW to download. The section's data-state
// says where the last image stands: "empty", "working", then "done" or
// "error".
const PatcherPanel = (() => {
  const { t } = Words;
  const { element, renderMessages } = Parts;
  const byId = (id) => document.getElementById(id);
  const section = byId("task-patcher");
  const heading = byId("page-heading");
  const input = byId("patcher-image");
  const chosen = byId("patcher-chosen");
  const state = byId("patcher-status");
  const result = byId("patcher-result");
  const verdict = byId("patcher-verdict");
  const lines = byId("patcher-lines");
  const download = byId("patcher-download");

  let patch = null;  // the patch carried (PatcherPage.read)
  let digests = null;  // {patch, page}: the digests made here, once made
  let checking = null;  // until they are
  let image = null;  // {name, bytes}
  let last = null;  // d88put's run on it
  let disks = [];  // the disks of its cut
  let said = ["page:patcher-waiting"];
  let alerted = false;

  function setState(name, words, alert = false) {
    section.dataset.state = name;
    said = words;
    alerted = alert;
    state.textContent = t(...words);
    state.setAttribute("role", alert ? "alert" : "status");
  }

  // Whether the patch may be applied: read, and the bytes it was made with.
  const usable = () => patch && !patch.problem && digests &&
    (patch.patchSha === null || patch.patchSha === digests.patch);

  // The disk of the cut a line of d88put's names ("M2    disk 1, ..."), or null.
  function diskOf(line) {
    const named = /^\S+ +disk (\d+), /.exec(line.text);
    if (!named) return null;
    const index = Number(named[1]);
    return disks.find((disk) => disk.index <= index && index <= disk.last) || null;
  }

  // The lines in their order, in groups: the lines of each disk under it,
  // with every disk of the image in its place once some line names a disk,
  // and the lines of none between them.
  function groups(all) {
    const found = [];
    const waiting = all.some(diskOf) ? [...disks] : [];
    const upTo = (index) => {
      while (waiting.length && waiting[0].index < index) found.push({ disk: waiting.shift(), lines: [] });
    };
    for (const line of all) {
      const disk = diskOf(line);
      const current = found.at(-1);
      if (disk) upTo(disk.index);
      else if (current && current.disk) upTo(Infinity);
      if (disk && waiting[0] === disk) found.push({ disk: waiting.shift(), lines: [] });
      const group = found.at(-1);
      if (group && group.disk === disk) group.lines.push(line);
      else found.push({ disk, lines: [line] });
    }
    upTo(Infinity);
    return found;
  }

  function renderGroup({ disk, lines: shown }) {
    const list = element("ul", { class: "command-lines", lang: "en" });
    renderMessages(shown, list);
    if (!disk) return list;
    const named = t("page:patcher-disk", DiskView.headingOf(disk), DiskView.kindWords(disk));
    return element("div", { class: "patcher-disk", "data-disk": String(disk.index) },
      element("h3", { text: named }),
      shown.length ? list : element("p", { text: t("page:patcher-disk-empty") }));
  }

  function drawFacts() {
    const title = patch.title || t("page:patcher-heading");
    heading.textContent = title;
    document.title = title;
    byId("patcher-name").textContent = patch.name;
    byId("patcher-patch-sha").textContent = digests ? digests.patch : "";
    byId("patcher-page-sha").textContent = patch.pageSha || t("page:patcher-page-unrecorded");
    if (!digests) return;
    byId("patcher-patch-check").textContent = patch.patchSha === null ? t("page:patcher-patch-unrecorded")
      : patch.patchSha === digests.patch ? t("page:patcher-patch-same") : "";
    byId("patcher-page-check").textContent = patch.pageSha === null || digests.page === null ? ""
      : patch.pageSha === digests.page ? t("page:patcher-page-same")
        : t("page:patcher-page-differs", digests.page);
  }

  function draw() {
    if (!last) return;
    verdict.textContent = t("page:put-ends", last.status, t(`put_status:${last.status}`)) +
      (last.image ? ` ${t("page:put-ready", last.name)}` : "");
    lines.replaceChildren(...groups(last.lines).map(renderGroup));
    download.hidden = !last.image;
    download.textContent = t("page:download", last.name);
  }

  async function apply() {
    setState("working", ["page:patching", patch.name, image.name]);
    try {
      last = await D88Engine.patch(image.bytes, patch.bytes, image.name, patch.name);
      const cut = await D88Engine.run(image.bytes, image.name, { view: true });
      disks = cut.view ? cut.view.disks : [];
      draw();
      result.hidden = false;
      setState("done", [last.status === 1 ? "page:patch-refused" : "page:patched", patch.name,
        image.name], last.status === 1);
    } catch (error) {
      setState("error", ["page:cannot-patch", error.message || error], true);
    }
  }

  // The files chosen or dropped: the first is the image, or the archive
  // that holds it.
  async function take(files) {
    await checking;
    if (!usable() || !files.length) return;
    const [file] = files;
    chosen.textContent = file.name;
    chosen.dataset.chosen = file.name;
    result.hidden = true;
    last = null;
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const images = (await Archive.unpacked(file.name, bytes)) || [{ name: file.name, bytes }];
      if (images.length !== 1) {
        setState("error", ["page:patch-one-image", file.name, images.length], true);
        return;
      }
      image = images[0];
    } catch (error) {
      setState("error", ["page:cannot-read", file.name, error.message || error], true);
      return;
    }
    await apply();
  }

  // The digests of the patch and of this page without it (null where the
  // page cannot put itself together), and what they say: a patch that is
  // not the one recorded is not applied.
  async function check() {
    try {
      const page = await Sha256.hex(new TextEncoder().encode(PatcherPage.source())).catch(() => null);
      digests = { patch: await Sha256.hex(patch.bytes), page };
    } catch (error) {
      setState("error", ["page:patcher-unreadable", error.message || error], true);
      return;
    }
    if (!usable()) {
      input.disabled = true;
      setState("error", ["page:patcher-patch-differs", digests.patch, patch.patchSha], true);
    }
    drawFacts();
  }

  // Whether the page carries a patch; if so the page becomes its patcher.
  // Asked once the page is parsed, as the block follows the scripts.
  function carried() {
    patch = PatcherPage.carried();
    if (!patch) return false;
    document.querySelector("nav.tasks").hidden = true;
    byId("intro").hidden = true;
    if (patch.problem) {
      input.disabled = true;
      setState("error", ["page:patcher-unreadable", patch.problem], true);
    } else {
      checking = check();
    }
    return true;
  }

  download.addEventListener("click", () => {
    if (last && last.image) Downloads.save(last.name, last.image);
  });

  function speak() {
    if (!patch) return;
    state.textContent = t(...said);
    state.setAttribute("role", alerted ? "alert" : "status");
    drawFacts();
    draw();
  }

  return { carried, take, speak };
})();
