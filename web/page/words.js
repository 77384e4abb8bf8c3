"use strict";
// The page's words in English and Japanese, from the C++'s one table
// (d88web_words): t(key, ...values) fills a text's {1}, {2}... with values.
// A note of the report carries the key of its words and its values by name
// (d88info's JSON): note() fills the words of the page's language with
// them, a list as the language writes one, and reads nothing of the
// English. The language follows the browser's unless one was chosen, and a
// choice is remembered.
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

  // Slot numbers as ranges: 2-5, 7 (2-5、7 in Japanese).
  function ranges(numbers, between) {
    const parts = [];
    for (let i = 0; i < numbers.length;) {
      let last = i;
      while (last + 1 < numbers.length && numbers[last + 1] === numbers[last] + 1) ++last;
      parts.push(last > i ? `${numbers[i]}-${numbers[last]}` : String(numbers[i]));
      i = last + 1;
    }
    return parts.join(between);
  }

  // Items as a sentence of the language lists them.
  function listed(items, lang) {
    if (lang !== "en") return items.join("、");
    if (items.length < 2) return items.join("");
    return `${items.slice(0, -1).join(", ")} and ${items.at(-1)}`;
  }

  // A note's value in words: a number or a text as it is, slots as ranges,
  // a list of texts or of phrases (each words of the table) as a list.
  function valueWords(value, lang) {
    if (!Array.isArray(value)) return String(value);
    if (value.every((item) => typeof item === "number")) return ranges(value, lang === "en" ? ", " : "、");
    return listed(value.map((item) => (typeof item === "object" && item !== null
      ? rendered(item.key, item.args, lang) : String(item))), lang);
  }

  // The words under key in lang, with the named values put in; null for a
  // key the table does not have.
  function rendered(key, args, lang) {
    const template = texts[lang].get(key);
    if (template === undefined) return null;
    return template.replace(/\{([a-z][a-z0-9_]*)\}/g, (whole, name) =>
      (args && name in args ? valueWords(args[name], lang) : whole));
  }

  // A note of the report ({code, key, text, args}) in the page's language.
  function note(value) {
    if (!value || typeof value.text !== "string") return null;
    if (language === "en") return value.text;
    return rendered(value.key, value.args, language) ?? value.text;
  }

  // Whether the table has the note's words, and they give its English.
  const knows = (value) => rendered(value.key, value.args, "en") === value.text;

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
  return { use, t, tn, note, knows, cell, cellLetters: () => [...cells.keys()],
    language: () => language, set, languages: kLanguages };
})();
