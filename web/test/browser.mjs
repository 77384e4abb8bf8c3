// Headless Chromium for the page's test and benchmark, driven by
// puppeteer-core: the browser that is installed (CHROMIUM names another),
// never one downloaded, in a new empty profile that is removed afterwards.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import { existsSync } from "node:fs";
import puppeteer from "puppeteer-core";

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const path = join(folder, name);
      if (existsSync(path)) return path;
    }
  }
  throw new Error("no chromium on PATH: install it (scripts/packages.sh web) or set CHROMIUM");
}

export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "d88pick-chromium-"));
  // The sandbox needs a user other than root; as root Chromium runs without it.
  const asRoot = process.getuid?.() === 0;
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    userDataDir: profile,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", ...(asRoot ? ["--no-sandbox"] : [])],
  });
  const close = async () => {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}
