"""The setup window as a person sees it: its size and place, its look, and its two frame buttons."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import install_steps as steps  # noqa: E402

WIDTH, HEIGHT = 615, 475
MINIMISE = (505 + 25, 10 + 17)  # the centres of the frame's 50x35 buttons
CLOSE = (555 + 25, 10 + 17)


def started(session):
    app = session.start_setup()
    app.wait_window(timeout=60)
    time.sleep(0.5)  # the first paint
    return app


def test_window_is_centred_and_closes_with_code_0_deleting_nothing():
    with steps.session("window_close") as s:
        # A close before any install deletes nothing: not the carried archive's name at the
        # root of the setup's drive, in its own (and current) folder or in the default folder
        # that the path box offers (its text is the install tests' to check).
        offered = os.path.join(steps.user_folder(s), "AppData", "Roaming", "tvplnrtl")
        kept = [os.path.join(folder, "piugins.zip")
                for folder in (s.drive_c, steps.linux_path(s, "C:\\dl"), offered)]
        for path in kept:
            steps.write_file(path, b"not the setup's")
        app = steps.start(s)
        left, top, width, height = app.geometry()
        assert (width, height) == (WIDTH, HEIGHT), (width, height)
        assert (left, top) == ((harness.SCREEN_WIDTH - WIDTH) // 2, (harness.SCREEN_HEIGHT - HEIGHT) // 2), \
            (left, top)
        shot = s.screenshot("setup-window.png")
        print("screenshot:", shot)
        app.screenshot("setup-window-only.png")

        # The face is drawn: the install button's orange, the light lower part, the dark upper part.
        r, g, b = s.pixel(left + 260, top + 287)
        assert r > 200 and 60 < g < 200 and b < 120, (r, g, b)
        assert min(s.pixel(left + 300, top + 450)) > 200
        assert max(s.pixel(left + 100, top + 300)) < 120

        app.click(*CLOSE)
        assert app.wait_exit(20) == 0
        for path in kept:
            assert os.path.exists(path), path + " was deleted"


def test_press_on_close_released_elsewhere_keeps_the_window():
    with harness.Session("window_close_dragged_off") as s:
        app = started(s)
        app.mouse_down(*CLOSE)
        app.mouse_up(CLOSE[0] - 200, CLOSE[1] + 200)
        time.sleep(1.0)
        assert app.running()
        assert app.map_state() == "IsViewable"
        app.click(*CLOSE)
        assert app.wait_exit(20) == 0


def test_path_box_is_a_real_edit_control():
    # Typing, selecting with the keyboard and the clipboard all work in it.
    with harness.Session("window_edit") as s:
        app = started(s)
        app.click(200, 393)
        app.key("ctrl+a")
        app.type_text("D:\\Tools\\Shop")
        app.key("shift+Home", "ctrl+c", "End", "ctrl+v")
        time.sleep(0.3)
        assert s.win32_window()["edit"] == "D:\\Tools\\ShopD:\\Tools\\Shop"
        app.click(*CLOSE)
        assert app.wait_exit(20) == 0


def test_minimise_makes_the_window_iconic_and_keeps_the_program():
    # Without a window manager nothing on the X screen changes when Wine minimises a window it
    # hands to the (absent) manager: the X window stays mapped. Windows' own record of the
    # window is the signal, read by the build's window probe in the same prefix: IsIconic.
    with harness.Session("window_minimise") as s:
        app = started(s)
        before = s.win32_window()
        assert before.get("found") == 1 and before["iconic"] == 0 and before["visible"] == 1, before
        app.click(*MINIMISE)
        deadline = time.time() + 10
        state = s.win32_window()
        while time.time() < deadline and state.get("iconic") != 1:
            time.sleep(0.3)
            state = s.win32_window()
        assert state.get("iconic") == 1, state
        time.sleep(0.5)
        assert app.running()


if __name__ == "__main__":
    harness.run_tests()
