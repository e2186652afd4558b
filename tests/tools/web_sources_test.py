#!/usr/bin/env python3
"""scripts/web-sources: Bullet's files read back from Doxygen source pages, and the proof that
refuses a rebuilt tree whose headers differ from the installed ones."""
import importlib.machinery
import importlib.util
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent.parent.parent / "scripts" / "web-sources"
loader = importlib.machinery.SourceFileLoader("web_sources", str(SCRIPT))
loader_entry = importlib.util.spec_from_loader("web_sources", loader)
web_sources = importlib.util.module_from_spec(loader_entry)
loader.exec_module(web_sources)


def page(title, folders, lines):
    """A source page as Doxygen 1.9 writes one: linked line numbers on some lines, plain on others."""
    nav = "".join(f'<li class="navelem"><a class="el" href="dir_{i:032x}.html">{f}</a></li>'
                  for i, f in enumerate(folders))
    body = []
    for n, code in enumerate(lines, 1):
        number = (f'<a class="line" href="x.html#a{n}">{n:5}</a>' if n % 2 else f"{n:5}")
        body.append(f'<div class="line"><a id="l{n:05}" name="l{n:05}"></a>'
                    f'<span class="lineno">{number}</span>{code}</div>')
    return (f'<div id="nav-path" class="navpath">\n  <ul>\n{nav}  </ul>\n</div>\n'
            f'<div class="title">{title}</div>\n'
            f'<a href="x.html">Go to the documentation of this file.</a><div class="fragment">'
            + "\n".join(body) + "</div>\n")


HEADER_LINES = [
    '<span class="preprocessor">#include &quot;<a class="code" href="a.html">btScalar.h</a>&quot;</span>',
    '<span class="keyword">template</span> &lt;<span class="keyword">class</span> T&gt;',
    'T&amp; btMin(T&amp; a,&#160;T&amp; b) { <span class="keywordflow">return</span> a &lt; b ? a : b; }',
]
HEADER_TEXT = '#include "btScalar.h"\ntemplate <class T>\nT& btMin(T& a, T& b) { return a < b ? a : b; }\n'


class web_sources_test(unittest.TestCase):
    def test_a_page_gives_its_path_and_its_code_without_markup(self):
        rel, text = web_sources.page_source(page("btMinMax.h", ["src", "LinearMath"], HEADER_LINES))
        self.assertEqual(rel, Path("src/LinearMath/btMinMax.h"))
        self.assertEqual(text, HEADER_TEXT)

    def rebuild(self, installed_text):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            pages, installed, out = tmp / "pages", tmp / "include", tmp / "out"
            pages.mkdir()
            (pages / "btMinMax_8h_source.html").write_text(
                page("btMinMax.h", ["src", "LinearMath"], HEADER_LINES))
            (installed / "LinearMath").mkdir(parents=True)
            (installed / "LinearMath" / "btMinMax.h").write_text(installed_text)
            saved = web_sources.BULLET_PAGES, web_sources.BULLET_HEADERS
            web_sources.BULLET_PAGES, web_sources.BULLET_HEADERS = pages, installed
            try:
                web_sources.rebuild_bullet(out)
                return (out / "src/LinearMath/btMinMax.h").read_text()
            finally:
                web_sources.BULLET_PAGES, web_sources.BULLET_HEADERS = saved
                self.rebuilt_left = out.exists()

    def test_headers_equal_but_for_comments_and_spacing_prove_the_tree(self):
        documented = "/// the smaller\n" + HEADER_TEXT.replace("(T& a, T& b)", "(T& a,  T& b)").replace(
            "b; }", "b; }  // either")
        self.assertEqual(self.rebuild(documented), HEADER_TEXT)

    def test_a_header_differing_by_one_token_fails_and_leaves_no_tree(self):
        with self.assertRaisesRegex(web_sources.SourceError, "differ from the installed ones: "
                                    "src/LinearMath/btMinMax.h"):
            self.rebuild(HEADER_TEXT.replace("a < b", "a <= b"))
        self.assertFalse(self.rebuilt_left)

    def test_an_installed_header_of_a_linked_library_without_a_page_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            (tmp / "pages").mkdir()
            (tmp / "pages" / "btMinMax_8h_source.html").write_text(
                page("btMinMax.h", ["src", "LinearMath"], HEADER_LINES))
            (tmp / "include" / "LinearMath").mkdir(parents=True)
            (tmp / "include" / "LinearMath" / "btVector3.h").write_text("int x;\n")
            saved = web_sources.BULLET_PAGES, web_sources.BULLET_HEADERS
            web_sources.BULLET_PAGES, web_sources.BULLET_HEADERS = tmp / "pages", tmp / "include"
            try:
                with self.assertRaisesRegex(web_sources.SourceError, "no single LinearMath/btVector3.h"):
                    web_sources.rebuild_bullet(tmp / "out")
            finally:
                web_sources.BULLET_PAGES, web_sources.BULLET_HEADERS = saved


if __name__ == "__main__":
    unittest.main()
