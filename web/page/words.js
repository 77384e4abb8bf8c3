"use strict";
// The page's words in English and Japanese, from the C++'s one table
// (d88web_words): t(key, ...values) fills a text's {1}, {2}... with values.
// The report's notes come in English; note() finds the English template of
// the note's code that gives the note's text, takes the values from it and
// fills the Japanese template with them, the values' own words translated
// where the table has them. The language follows the browser's unless one was
// chosen, and a choice is remembered.
const Words = (() => {
  const kStored = "d88pick-language";
  const kLanguages = ["en", "ja"];
  let language = "en";
  let texts = { en: new Map(), ja: new Map() };
  let templates = new Map();  // key: [{english, japanese, pattern}]
  let cells = new Map();  // letter: {code, en, ja}

  const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  // A template as a pattern whose groups are its values, in order. A
  // phrase's values are single items, never a list ("a, b and c").
  function patternOf(template, single) {
    const order = [];
    const value = single ? "((?:(?!, | and ).)+?)" : "(.+?)";
    const source = template.split(/(\{\d+\})/).map((piece) => {
      const slot = /^\{(\d+)\}$/.exec(piece);
      if (!slot) return escaped(piece);
      order.push(Number(slot[1]));
      return value;
    }).join("");
    return { regex: new RegExp(`^${source}$`, "s"), order };
  }

  function use(words) {
    texts = { en: new Map(), ja: new Map() };
    templates = new Map();
    for (const entry of words.words) {
      if (!texts.en.has(entry.key)) {
        texts.en.set(entry.key, entry.en);
        texts.ja.set(entry.key, entry.ja);
      }
      if (!templates.has(entry.key)) templates.set(entry.key, []);
      templates.get(entry.key).push({ english: entry.en, japanese: entry.ja,
        pattern: patternOf(entry.en, entry.key === "phrase") });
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

  // English text by the templates of key: the Japanese, or null where none fits.
  function translated(key, text) {
    for (const entry of templates.get(key) || []) {
      const found = entry.pattern.regex.exec(text);
      if (!found) continue;
      const values = [];
      entry.pattern.order.forEach((n, i) => { values[n - 1] = part(found[i + 1]); });
      return fill(entry.japanese, values);
    }
    return null;
  }

  // A value within a note: a phrase of the table, a list of items ("a, b
  // and c") each the longest phrase that fits or as it is, or as it is (a
  // number, a name, "R6").
  function part(text) {
    const phrase = translated("phrase", text);
    if (phrase !== null) return phrase;
    const pieces = text.split(/(, | and )/);
    if (pieces.length === 1) return text;
    const items = [];
    let found = false;
    for (let i = 0; i < pieces.length;) {
      let j = pieces.length - 1;
      for (; j > i; j -= 2) {
        const item = translated("phrase", pieces.slice(i, j + 1).join(""));
        if (item !== null) { items.push(item); found = true; break; }
      }
      if (j === i) {
        const item = translated("phrase", pieces[i]);
        found ||= item !== null;
        items.push(item ?? pieces[i]);
      }
      i = j + 2;
    }
    return found ? items.join("、") : text;
  }

  // A note of the report ({code, text}) in the page's language.
  function note(value) {
    if (!value || typeof value.text !== "string") return null;
    if (language === "en") return value.text;
    return translated(`note:${value.code}`, value.text) ?? value.text;
  }

  // Whether the table has a template that gives the note's text.
  const knows = (value) => translated(`note:${value.code}`, value.text) !== null;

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
