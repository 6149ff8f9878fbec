var hljsHlp = {
  availableLanguages: function () {
    var names = [];
    hljs.listLanguages().forEach(function (id) {
      names.push(hljs.getLanguage(id).name);
    });
    return names;
  },

  // The spans of a result of hljs.highlight (or of a part of a pass), as the HTML of highlight.js
  // would show them: { classes: [class attribute, ...], data: Int32Array of (start, length,
  // class index, depth) for each span, parents before their children, length: the text's
  // length }. Positions are in UTF-16 units of the highlighted text. A result that failed (an
  // illegal construct, an error) has no spans, as its HTML has none.
  spans: function (result) {
    var classes = [];
    var indexOf = new Map();
    var data = [];
    var position = 0;
    var prefix = hljsHlp.classPrefix;
    function className(node) {
      if (node.sublanguage) {
        return node.language ? "language-" + node.language : null;
      }
      var scope = node.scope;
      if (!scope) {
        return null;
      }
      if (scope.indexOf(".") < 0) {
        return prefix + scope;
      }
      var pieces = scope.split(".");
      var first = prefix + pieces.shift();
      return [first].concat(pieces.map(function (piece, i) {
        return piece + "_".repeat(i + 1);
      })).join(" ");
    }
    function walk(node, depth) {
      if (typeof node === "string") {
        position += node.length;
        return;
      }
      var name = className(node);
      var at = -1;
      if (name !== null) {
        var index = indexOf.get(name);
        if (index === undefined) {
          index = classes.length;
          classes.push(name);
          indexOf.set(name, index);
        }
        at = data.length;
        data.push(position, 0, index, depth);
      }
      var children = node.children;
      for (var i = 0; i < children.length; ++i) {
        walk(children[i], name !== null ? depth + 1 : depth);
      }
      if (at >= 0) {
        data[at + 1] = position - data[at];
      }
    }
    if (!result.illegal && !result.errorRaised && result._emitter) {
      walk(result._emitter.rootNode, 0);
    } else {
      position = -1; // no spans: the caller knows the text's length
    }
    return { classes: classes, data: new Int32Array(data), length: position };
  },

  classPrefix: "hljs-"
};

// The program reads the spans from the token tree (hljsHlp.spans), never the HTML: an emitter
// that builds the same tree as highlight.js's own, and no HTML.
class TarnwickEmitter {
  constructor(options) {
    this.options = options;
    this.rootNode = { children: [] };
    this.stack = [this.rootNode];
  }
  get top() { return this.stack[this.stack.length - 1]; }
  get root() { return this.rootNode; }
  add(node) { this.top.children.push(node); }
  openNode(scope) {
    var node = { scope: scope, children: [] };
    this.add(node);
    this.stack.push(node);
  }
  closeNode() {
    if (this.stack.length > 1) {
      return this.stack.pop();
    }
  }
  closeAllNodes() { while (this.closeNode()); }
  addKeyword(text, scope) {
    if (text !== "") {
      this.openNode(scope);
      this.addText(text);
      this.closeNode();
    }
  }
  addText(text) {
    if (text !== "") {
      this.add(text);
    }
  }
  addSublanguage(emitter, name) {
    var node = emitter.root;
    node.sublanguage = true;
    node.language = name;
    this.add(node);
  }
  finalize() { return true; }
  toHTML() { return ""; }
}
hljs.configure({ __emitter: TarnwickEmitter });
//module.exports=hljsHlp
