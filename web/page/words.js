"use strict";
// The page's words in English and Japanese, from the C++'s one table
// (d88web_words): t(key, ...values) fills a text's {1}, {2}... with values.
// A note of the report comes with its words in both languages, rendered
// from the same table by the C++ (web/view_form.cpp): said() takes those of
// the page's language. The language follows the browser's unless one was
// chosen, and a choice is remembered.
const Words = (() => {
  const kStored = "d88pick-language";
  const kLanguages = ["en", "ja"];
  let language = "en";
  let texts = { en: new Map(), ja: new Map() };
  let cells = new Map();  // letter: {code, en, ja}

  function use(words) {
    texts = { en: new Map(), ja: new Map() };
    for (const entry of words.words) {
      if (!texts.en.has(entry.key)) {
        texts.en.set(entry.key, entry.en);
        texts.ja.set(entry.key, entry.ja);
      }
    }
    cells = new Map(words.cells.map((cell) => [cell.letter, cell]));
  }

  function fill(template, values) {
    return template.replace(/\{(\d+)\}/g, (whole, n) =>
      (values[n - 1] === undefined ? whole : String(values[n - 1])));
  }

  const t = (key, ...values) => fill(texts[language].get(key) ?? texts.en.get(key) ?? key, values);
  // A text with a form for one and one for more: key.1 or key.n.
  const tn = (key, count, ...values) => t(`${key}.${count === 1 ? "1" : "n"}`, count, ...values);

  // A note of the report's form ({code, en, ja}) in the page's language.
  const said = (note) => (note ? note[language] || note.en : t("page:none-value"));

  // What parts the items of a list: "a, b" or "a、b".
  const between = () => (language === "ja" ? "、" : ", ");

  // Slot ranges as the C++ writes them ("2-5, 7"), parted as the language
  // parts a list.
  const ranges = (text) => text.split(", ").join(between());

  function cell(letter) {
    const entry = cells.get(letter);
    return entry ? { code: entry.code, meaning: entry[language] } : null;
  }

  function chosen() {
    try {
      const stored = localStorage.getItem(kStored);
      if (kLanguages.includes(stored)) return stored;
    } catch { /* a page without storage follows the browser */ }
    for (const wanted of navigator.languages || [navigator.language || "en"]) {
      const base = String(wanted).toLowerCase().split("-")[0];
      if (kLanguages.includes(base)) return base;
    }
    return "en";
  }

  function set(wanted, remember) {
    language = kLanguages.includes(wanted) ? wanted : "en";
    document.documentElement.lang = language;
    if (!remember) return;
    try {
      localStorage.setItem(kStored, language);
    } catch { /* not remembered, still switched */ }
  }

  language = chosen();
  return { use, t, tn, said, between, ranges, cell, cellLetters: () => [...cells.keys()],
    language: () => language, set, languages: kLanguages };
})();
