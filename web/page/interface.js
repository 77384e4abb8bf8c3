"use strict";
// The page's interface for scripts and tests, window.d88pick: each command's
// run on bytes given as Uint8Arrays, resolving to what the command gives:
// its exit status; its lines of standard output and standard error as text,
// in the order it prints them (as with 2>&1); the JSON text where it writes
// a document, and the bytes where it writes an image. Names are the images'
// as the lines and documents call them.
(() => {
  const texts = (lines) => lines.map((line) => line.text);

  window.d88pick = {
    // d88pick IMAGE, and d88info --json IMAGE as report, parsed on first use.
    async cut(bytes, name) {
      const run = await D88Engine.run(bytes, name);
      const result = { status: run.status, files: run.files, messages: texts(run.lines) };
      Object.defineProperty(result, "report", { enumerable: true, get: () => run.report });
      return result;
    },
    // d88put IMAGE NEW with the edited files {NAME: bytes} as its folder.
    async put(image, edited, name) {
      const run = await D88Engine.put(image, edited, name);
      return { status: run.status, image: run.image, name: run.name, messages: texts(run.lines) };
    },
    // d88put --patch PATCH IMAGE NEW, the patch as the bytes of its JSON.
    async patch(image, patch, name) {
      const run = await D88Engine.patch(image, patch, name);
      return { status: run.status, image: run.image, name: run.name, messages: texts(run.lines) };
    },
    // d88put --make-patch PATCH IMAGE with the edited files {NAME: bytes}.
    async makePatch(image, edited, name) {
      const run = await D88Engine.makePatch(image, edited, name);
      return { status: run.status, messages: texts(run.lines), json: run.json };
    },
    // d88diff A B; json is d88diff --json's document ("" where it writes
    // none), patch d88diff --patch's (null where it writes none).
    async diff(a, b, nameA, nameB) {
      const run = await D88Engine.diff(a, b, nameA, nameB, "patch.json");
      const compared = await D88Engine.diff(a, b, nameA, nameB);
      return { status: compared.status, messages: texts(compared.lines), json: compared.json,
        patch: run.patch };
    },
    // d88info --summary --hash IMAGE... on [{name, bytes}].
    async summary(images) {
      const run = await D88Engine.summary(images, true);
      return { status: run.status, messages: texts(run.lines) };
    },
  };
})();
