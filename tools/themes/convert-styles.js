#!/usr/bin/env node
// Converts highlight.js style sheets into Tarnwick theme documents.
//
//   node tools/themes/convert-styles.js STYLES_DIR OUTPUT_DIR
//
// STYLES_DIR is the "styles" folder of the npm package highlight.js@10.7.3; OUTPUT_DIR is
// highlighting/themes. Writes one NAME.json per theme and themes.qrc listing every document in
// OUTPUT_DIR. The hand-written documents (see HAND_WRITTEN) are left alone.
'use strict';
const fs = require('fs');
const path = require('path');

// Every built-in theme name.
const THEME_NAMES = [
  'a11y-dark', 'a11y-light', 'agate', 'an-old-hope', 'androidstudio', 'arduino-light', 'arta',
  'ascetic', 'atelier-cave-dark', 'atelier-cave-light', 'atelier-dune-dark', 'atelier-dune-light',
  'atelier-estuary-dark', 'atelier-estuary-light', 'atelier-forest-dark', 'atelier-forest-light',
  'atelier-heath-dark', 'atelier-heath-light', 'atelier-lakeside-dark', 'atelier-lakeside-light',
  'atelier-plateau-dark', 'atelier-plateau-light', 'atelier-savanna-dark', 'atelier-savanna-light',
  'atelier-seaside-dark', 'atelier-seaside-light', 'atelier-sulphurpool-dark',
  'atelier-sulphurpool-light', 'atom-one-dark', 'atom-one-dark-reasonable', 'atom-one-light',
  'brown-paper', 'codepen-embed', 'color-brewer', 'darcula', 'dark', 'darkula', 'default', 'docco',
  'dracula', 'far', 'foundation', 'github', 'github-gist', 'gml', 'googlecode', 'grayscale',
  'gruvbox-dark', 'gruvbox-light', 'hopscotch', 'hybrid', 'idea', 'ir-black', 'isbl-editor-dark',
  'isbl-editor-light', 'kimbie.dark', 'kimbie.light', 'lightfair', 'magula', 'mono-blue',
  'monokai', 'monokai-sublime', 'nord', 'obsidian', 'ocean', 'paraiso-dark', 'paraiso-light',
  'pojoaque', 'purebasic', 'qtcreator_dark', 'qtcreator_light', 'railscasts', 'rainbow',
  'routeros', 'school-book', 'shades-of-purple', 'solarized-dark', 'solarized-light', 'sunburst',
  'tomorrow', 'tomorrow-night', 'tomorrow-night-blue', 'tomorrow-night-bright',
  'tomorrow-night-eighties', 'vs', 'vs2015', 'xcode', 'xcode-dark', 'xt256', 'zenburn',
];

// Documents kept as committed: "darkula" is the plain default theme, "solarized-dark" the theme a
// new editor starts with (its colours differ from the 10.7.3 sheet in places), "xcode-dark" has no
// highlight.js sheet and is written from Xcode's dark palette.
const HAND_WRITTEN = new Set(['darkula', 'solarized-dark', 'xcode-dark']);

// Themes that leave the editor's own background alone.
const NO_BACKGROUND = new Set(['lightfair', 'magula', 'school-book']);

// Theme keys in document order, with the highlight.js class that each one styles. "addition" is
// never written: added lines are drawn in the default colour.
const CLASS_KEYS = [
  ['comment', 'hljs-comment'], ['quote', 'hljs-quote'], ['variable', 'hljs-variable'],
  ['templateVariable', 'hljs-template-variable'], ['tag', 'hljs-tag'], ['name', 'hljs-name'],
  ['selectorId', 'hljs-selector-id'], ['selectorClass', 'hljs-selector-class'],
  ['regexp', 'hljs-regexp'], ['deletion', 'hljs-deletion'], ['number', 'hljs-number'],
  ['builtIn', 'hljs-built_in'], ['literal', 'hljs-literal'], ['type', 'hljs-type'],
  ['params', 'hljs-params'], ['meta', 'hljs-meta'], ['link', 'hljs-link'],
  ['attribute', 'hljs-attribute'], ['string', 'hljs-string'], ['symbol', 'hljs-symbol'],
  ['bullet', 'hljs-bullet'], ['title', 'hljs-title'], ['section', 'hljs-section'],
  ['keyword', 'hljs-keyword'], ['selectorTag', 'hljs-selector-tag'], ['emphasis', 'hljs-emphasis'],
  ['strong', 'hljs-strong'],
];
const KEY_OF_CLASS = new Map(CLASS_KEYS.map(([key, cls]) => [cls, key]));

// The CSS colour keywords that the sheets use.
const NAMED_COLORS = {
  black: '000000', white: 'FFFFFF', navy: '000080', gold: 'FFD700', red: 'FF0000',
  green: '008000', blue: '0000FF', gray: '808080', grey: '808080', silver: 'C0C0C0',
  yellow: 'FFFF00', purple: '800080', teal: '008080', maroon: '800000', olive: '808000',
  orange: 'FFA500', aqua: '00FFFF', fuchsia: 'FF00FF', lime: '00FF00',
};

function hex2(n) {
  return Math.max(0, Math.min(255, Math.round(n))).toString(16).padStart(2, '0').toUpperCase();
}

// One CSS colour token to "#RRGGBB", or null. Alpha is dropped: themes have opaque colours.
function parseColor(token) {
  const t = token.trim().toLowerCase();
  let m = /^#([0-9a-f]{3,4})$/.exec(t);
  if (m) {
    return '#' + m[1].slice(0, 3).split('').map((c) => c + c).join('').toUpperCase();
  }
  m = /^#([0-9a-f]{6})([0-9a-f]{2})?$/.exec(t);
  if (m) {
    return '#' + m[1].toUpperCase();
  }
  m = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(,\s*[\d.]+\s*)?\)$/.exec(t);
  if (m) {
    return '#' + hex2(+m[1]) + hex2(+m[2]) + hex2(+m[3]);
  }
  if (Object.prototype.hasOwnProperty.call(NAMED_COLORS, t)) {
    return '#' + NAMED_COLORS[t];
  }
  return null;
}

// Splits a declaration value at blanks outside parentheses.
function valueTokens(value) {
  const tokens = [];
  let depth = 0;
  let current = '';
  for (const c of value) {
    if (c === '(') depth++;
    if (c === ')') depth--;
    if (/\s/.test(c) && depth === 0) {
      if (current) tokens.push(current);
      current = '';
    } else {
      current += c;
    }
  }
  if (current) tokens.push(current);
  return tokens;
}

// Top-level rules of a sheet as [selectors, declarations]; @-blocks (media queries for high
// contrast and the like) are skipped.
function parseRules(css) {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, '');
  const rules = [];
  let i = 0;
  while (i < text.length) {
    const open = text.indexOf('{', i);
    if (open < 0) break;
    const prelude = text.slice(i, open).trim();
    let depth = 1;
    let j = open + 1;
    while (j < text.length && depth > 0) {
      if (text[j] === '{') depth++;
      if (text[j] === '}') depth--;
      j++;
    }
    const body = text.slice(open + 1, j - 1);
    if (!prelude.startsWith('@')) {
      const selectors = prelude.split(',').map((s) => s.trim().replace(/\s+/g, ' '));
      const declarations = body.split(';').map((d) => {
        const colon = d.indexOf(':');
        return colon < 0 ? null : [d.slice(0, colon).trim().toLowerCase(), d.slice(colon + 1).trim()];
      }).filter(Boolean);
      rules.push([selectors, declarations]);
    }
    i = j;
  }
  return rules;
}

function isBoldWeight(value) {
  const v = value.toLowerCase();
  if (v === 'bold' || v === 'bolder') return true;
  const n = parseInt(v, 10);
  return !Number.isNaN(n) && n >= 600;
}

function convert(name, css) {
  // Only the plain selectors ".hljs" and ".hljs-CLASS" count: descendant and compound selectors
  // style a class in one context only, which a theme cannot express.
  const styles = new Map(); // target -> {color, bold, italic}, later declarations win
  let background = null;
  const warnings = [];
  for (const [selectors, declarations] of parseRules(css)) {
    for (const selector of selectors) {
      let target = null;
      if (selector === '.hljs') {
        target = 'defaultAttributes';
      } else {
        const m = /^\.(hljs-[a-z_-]+)$/.exec(selector);
        if (m && KEY_OF_CLASS.has(m[1])) target = KEY_OF_CLASS.get(m[1]);
      }
      if (!target) continue;
      const style = styles.get(target) || {};
      for (const [property, value] of declarations) {
        if (property === 'color') {
          const color = parseColor(value);
          if (color) {
            style.color = color;
          } else if (value !== 'inherit') {
            warnings.push(`${selector}: colour "${value}" not understood, ignored`);
          }
        } else if (property === 'font-weight') {
          style.bold = isBoldWeight(value);
        } else if (property === 'font-style') {
          style.italic = /^(italic|oblique)$/i.test(value);
        } else if (property === 'background' || property === 'background-color') {
          const color = valueTokens(value).map(parseColor).find(Boolean);
          if (color && target === 'defaultAttributes') background = color;
          if (color && target !== 'defaultAttributes') style.background = color;
        }
      }
      styles.set(target, style);
    }
  }

  const base = styles.get('defaultAttributes') || {};
  const defaultColor = base.color || '#000000';
  const traits = (style) => [...(style.bold ? ['bold'] : []), ...(style.italic ? ['italic'] : [])];
  const doc = { defaultAttributes: { color: defaultColor, textAttributes: [] } };
  if (background && !NO_BACKGROUND.has(name)) doc.backgroundColor = background;
  for (const [key] of CLASS_KEYS) {
    const style = styles.get(key);
    if (!style || (style.color === undefined && !style.bold && !style.italic)) continue;
    // A class that the sheet makes only bold or italic keeps the text colour in CSS; a theme
    // attribute without a colour would be drawn black, so the sheet's text colour is written.
    let color = style.color || defaultColor;
    // Spans cannot have a background of their own. Where a sheet marks a class by its background
    // (or a background image) and writes the text in the theme's background colour, the marking
    // colour becomes the text colour, or else the default text colour.
    if (color === doc.backgroundColor) {
      color = style.background && style.background !== color ? style.background : defaultColor;
      warnings.push(`${key}: text in the background colour, written as ${color}`);
    }
    doc[key] = { color, textAttributes: traits(style) };
  }
  return { doc, warnings };
}

function writeQrc(outputDir) {
  const files = fs.readdirSync(outputDir).filter((f) => f.endsWith('.json')).sort();
  const lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/themes">',
    ...files.map((f) => `    <file>${f}</file>`), '</qresource>', '</RCC>', ''];
  fs.writeFileSync(path.join(outputDir, 'themes.qrc'), lines.join('\n'));
  return files.length;
}

function main() {
  const [stylesDir, outputDir] = process.argv.slice(2);
  if (!stylesDir || !outputDir) {
    console.error('usage: convert-styles.js STYLES_DIR OUTPUT_DIR');
    process.exit(2);
  }
  let failed = false;
  for (const name of THEME_NAMES) {
    if (HAND_WRITTEN.has(name)) continue;
    const sheet = path.join(stylesDir, `${name}.css`);
    if (!fs.existsSync(sheet)) {
      console.error(`${name}: no style sheet ${sheet}`);
      failed = true;
      continue;
    }
    const { doc, warnings } = convert(name, fs.readFileSync(sheet, 'utf8'));
    for (const w of warnings) console.error(`${name}: ${w}`);
    fs.writeFileSync(path.join(outputDir, `${name}.json`), JSON.stringify(doc));
  }
  for (const name of HAND_WRITTEN) {
    if (!fs.existsSync(path.join(outputDir, `${name}.json`))) {
      console.error(`${name}: the hand-written document is missing`);
      failed = true;
    }
  }
  console.log(`${writeQrc(outputDir)} theme documents in ${outputDir}`);
  process.exit(failed ? 1 : 0);
}

main();
