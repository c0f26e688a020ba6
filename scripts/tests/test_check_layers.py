"""The include check on small trees: layers, and the main window's areas."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parent.parent / "check_layers.py"


def run_check(files, areas=("takes", "stems")):
    with tempfile.TemporaryDirectory() as temp:
        root = pathlib.Path(temp)
        (root / "scripts").mkdir()
        (root / "scripts" / "layers.txt").write_text("main app\nui\nutil\n")
        (root / "scripts" / "areas.txt").write_text("# areas\n" + "\n".join(areas) + "\n")
        for area in areas:
            (root / "src" / "main" / area).mkdir(parents=True, exist_ok=True)
        for name, text in files.items():
            path = root / "src" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout


class AreaIncludes(unittest.TestCase):
    def test_what_an_area_may_and_may_not_include(self):
        cases = [
            ("its own header", '#include "main/takes/TakeLanes.h"\n', True),
            ("the shared context", '#include "main/AreaContext.h"\n', True),
            ("a lower layer", '#include "ui/Panel.h"\n', True),
            ("another area", '#include "main/stems/StemsArea.h"\n', False),
            ("the frame", '#include "main/MainComponent.h"\n', False),
        ]
        for name, include, allowed in cases:
            with self.subTest(name):
                code, out = run_check({
                    "main/takes/TakesArea.cpp": include,
                    "main/takes/TakeLanes.h": "",
                    "main/stems/StemsArea.h": "",
                    "main/AreaContext.h": "",
                    "main/MainComponent.h": "",
                    "ui/Panel.h": "",
                })
                self.assertEqual(code == 0, allowed, out)

    def test_every_spelling_of_a_crossing_the_compiler_accepts_fails(self):
        # Each names a file the compiler would find from src/main/takes/TakesArea.<suffix>,
        # resolved against its folder and src/.
        tree = {
            "main/stems/StemsArea.h": "",
            "main/MainComponent.h": "",
            "main/takes/TakeLanes.h": "",
        }
        cases = [
            ("relative up and across", "cpp", '#include "../stems/StemsArea.h"\n'),
            ("angled from the include folder", "cpp", "#include <main/stems/StemsArea.h>\n"),
            ("angled frame header", "cpp", "#include <main/MainComponent.h>\n"),
            ("a dot folder", "cpp", '#include "main/./stems/StemsArea.h"\n'),
            ("up and back into main", "cpp", '#include "../../main/stems/StemsArea.h"\n'),
            ("through its own folder", "cpp", '#include "../takes/../stems/StemsArea.h"\n'),
            ("relative frame header", "cpp", '#include "../MainComponent.h"\n'),
            ("spaces after the hash", "cpp", '#  include "main/stems/StemsArea.h"\n'),
            ("a header of another suffix", "hpp", '#include "../stems/StemsArea.h"\n'),
            ("an inline file", "inl", '#include "main/stems/StemsArea.h"\n'),
            ("an objective-c++ file", "mm", '#include "main/stems/StemsArea.h"\n'),
        ]
        for name, suffix, include in cases:
            with self.subTest(name):
                code, out = run_check({**tree, f"main/takes/TakesArea.{suffix}": include})
                self.assertNotEqual(code, 0, out)
                self.assertIn(f"src/main/takes/TakesArea.{suffix}:1", out)

    def test_a_shared_main_header_that_includes_an_area_belongs_to_the_frame(self):
        cases = [
            ("includes an area itself", {"main/Shared.h": '#include "main/stems/StemsArea.h"\n'}, False),
            ("through another shared header", {"main/Shared.h": '#include "Inner.h"\n',
                                               "main/Inner.h": '#include "stems/StemsArea.h"\n'}, False),
            ("includes only lower layers", {"main/Shared.h": '#include "ui/Panel.h"\n'}, True),
        ]
        for name, shared, allowed in cases:
            with self.subTest(name):
                code, out = run_check({
                    "main/takes/TakesArea.cpp": '#include "../Shared.h"\n',
                    "main/stems/StemsArea.h": "",
                    "ui/Panel.h": "",
                    **shared,
                })
                self.assertEqual(code == 0, allowed, out)

    def test_an_area_reaching_another_through_any_third_file_fails(self):
        cases = [
            ("a common header", {"main/common/Rule.h": '#include "main/stems/StemsArea.h"\n'},
             '#include "main/common/Rule.h"\n'),
            ("two common headers deep", {"main/common/Rule.h": '#include "Inner.h"\n',
                                         "main/common/Inner.h": '#include "main/MainComponent.h"\n'},
             '#include "main/common/Rule.h"\n'),
            ("an app header", {"app/Window.h": '#include "main/MainComponent.h"\n'}, '#include "app/Window.h"\n'),
            ("a shared .cpp included as a file", {"main/Shared.cpp": '#include "main/stems/StemsArea.h"\n'},
             '#include "main/Shared.cpp"\n'),
        ]
        for name, third, include in cases:
            with self.subTest(name):
                code, out = run_check({
                    "main/takes/TakesArea.cpp": include,
                    "main/stems/StemsArea.h": "",
                    "main/MainComponent.h": "",
                    **third,
                })
                self.assertNotEqual(code, 0, out)
                self.assertIn("src/main/takes/TakesArea.cpp:1: reaches", out)
                self.assertIn(" through ", out)

    def test_an_area_may_reach_its_own_files_through_shared_ones(self):
        code, out = run_check({
            "main/takes/TakesArea.cpp": '#include "main/common/Rule.h"\n',
            "main/common/Rule.h": '#include "main/takes/TakeLanes.h"\n',
            "main/takes/TakeLanes.h": "",
        })
        self.assertEqual(code, 0, out)

    def test_the_frame_includes_every_area(self):
        code, out = run_check({
            "main/MainComponent.cpp": '#include "main/takes/TakesArea.h"\n#include "main/stems/StemsArea.h"\n',
            "main/takes/TakesArea.h": "",
            "main/stems/StemsArea.h": "",
        })
        self.assertEqual(code, 0, out)

    def test_a_listed_area_without_its_folder_fails(self):
        with tempfile.TemporaryDirectory() as temp:
            root = pathlib.Path(temp)
            (root / "scripts").mkdir()
            (root / "src" / "main").mkdir(parents=True)
            (root / "scripts" / "layers.txt").write_text("main\n")
            (root / "scripts" / "areas.txt").write_text("gone\n")
            done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn("src/main/gone", done.stdout)


class LayerIncludes(unittest.TestCase):
    def test_a_lower_layer_including_a_higher_one_fails(self):
        cases = [
            ("from the include folder", '#include "ui/Panel.h"\n'),
            ("relative", '#include "../ui/Panel.h"\n'),
            ("angled", "#include <ui/Panel.h>\n"),
            ("not normalised", '#include "util/../ui/./Panel.h"\n'),
        ]
        for name, include in cases:
            with self.subTest(name):
                code, out = run_check({"util/Text.cpp": include, "ui/Panel.h": ""}, areas=())
                self.assertNotEqual(code, 0, out)
                self.assertIn("higher layer 'ui'", out)

    def test_framework_headers_are_not_checked(self):
        code, out = run_check({"util/Text.cpp": "#include <juce_core/juce_core.h>\n#include <vector>\n"}, areas=())
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
