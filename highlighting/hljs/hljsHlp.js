var hljsHlp = {
  availableLanguages: function () {
    var names = [];
    hljs.listLanguages().forEach(function (id) {
      names.push(hljs.getLanguage(id).name);
    });
    return names;
  }
};
//module.exports=hljsHlp
