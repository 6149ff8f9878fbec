#!/usr/bin/env node
// Builds highlighting/hljs/highlight-bundle.js: the highlight.js 11.7.0 core from the pinned npm
// package, its ES-module export turned into a global `hljs`, followed by the 37 grammars that the
// program ships, in the order in which they register (which is the order of the language list).
//
//   cd tools/hljs && npm ci && node make-bundle.mjs [--check]
//
// With --check the bundle is built in memory and compared with the committed file; nothing is
// written. Either way the result is evaluated in a fresh Node context and must list exactly the
// expected languages, in order, before it is accepted. The package's licence is copied beside
// the bundle.

import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const here = path.dirname(fileURLToPath(import.meta.url));
const packageDir = path.join(here, "node_modules", "@highlightjs", "cdn-assets");
const outputDir = path.resolve(here, "..", "..", "highlighting", "hljs");
const output = path.join(outputDir, "highlight-bundle.js");
const licenseOutput = path.join(outputDir, "LICENSE");
const expectedVersion = "11.7.0";

// Registration order; changing it changes the order of the editor's language pop-up.
const languages = [
    "less", "plaintext", "java", "swift", "perl", "ini", "makefile", "sql", "javascript",
    "csharp", "xml", "markdown", "go", "applescript", "ruby", "graphql", "scss", "css", "vbnet",
    "json", "yaml", "python", "python-repl", "lua", "bash", "shell", "wasm", "rust", "php",
    "php-template", "r", "typescript", "cpp", "diff", "c", "objectivec", "kotlin",
];

function fail(message) {
    console.error(`make-bundle: ${message}`);
    process.exit(1);
}

function read(relative) {
    const file = path.join(packageDir, relative);
    if (!fs.existsSync(file)) {
        fail(`${file} is missing; run "npm ci" in ${here} first`);
    }
    return fs.readFileSync(file, "utf8");
}

const pkg = JSON.parse(read("package.json"));
if (pkg.version !== expectedVersion) {
    fail(`@highlightjs/cdn-assets is ${pkg.version}, expected ${expectedVersion}`);
}

// The core is an ES module; a script context has no modules, so its one export becomes a global.
const moduleExport = "export{J as default};";
let core = read(path.join("es", "core.min.js"));
if (!core.endsWith(moduleExport)) {
    fail(`es/core.min.js does not end with "${moduleExport}"; the package is not the expected one`);
}
core = core.slice(0, -moduleExport.length) + "var hljs=J;";

const parts = [core];
for (const name of languages) {
    const grammar = read(path.join("languages", `${name}.min.js`));
    if (!grammar.includes(`hljs.registerLanguage("${name}",`)) {
        fail(`languages/${name}.min.js does not register "${name}"`);
    }
    parts.push(grammar);
}
const bundle = parts.join("\n");

if (/[^\x00-\x7f]/.test(bundle)) {
    fail("the bundle is expected to be plain ASCII");
}

// The bundle must run as one classic script and register exactly our languages, in order.
const sandbox = { console: { log() {}, warn() {}, error() {} } };
vm.createContext(sandbox);
vm.runInContext(bundle, sandbox, { filename: "highlight-bundle.js" });
const listed = vm.runInContext("hljs.listLanguages()", sandbox);
if (JSON.stringify(listed) !== JSON.stringify(languages)) {
    fail(`the bundle lists ${JSON.stringify(listed)}`);
}
if (vm.runInContext("hljs.versionString", sandbox) !== expectedVersion) {
    fail("the bundle does not report version " + expectedVersion);
}

// highlight.js is BSD-licensed: its licence travels with the bundle.
const license = read("LICENSE");

if (process.argv.includes("--check")) {
    for (const [file, text] of [[output, bundle], [licenseOutput, license]]) {
        const committed = fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "";
        if (committed !== text) {
            fail(`${file} differs from a fresh build`);
        }
    }
    console.log(`${output} is up to date (${Buffer.byteLength(bundle)} bytes)`);
} else {
    fs.writeFileSync(output, bundle);
    fs.writeFileSync(licenseOutput, license);
    console.log(`wrote ${output} (${Buffer.byteLength(bundle)} bytes, ${languages.length} languages)`);
}
