#!/usr/bin/python3
"""Loads an exported site in headless Chromium and compares it with the
program's own screens, captured from tmux with their colours.

usage: publish_browser.py SITE MENU.ans CHAPTER.ans CHAPTER_PAGE LONG_PAGE SHOTS_DIR

MENU.ans and CHAPTER.ans are `tmux capture-pane -e -N` of the chapter menu and
of the first page of the chapter that CHAPTER_PAGE (a file of SITE) holds.
Checks, each reported on its own line, exit status 1 when any fails:
  - the menu's 25 rows read the same in the browser as in the terminal, and
    every cell's background has the colour of the terminal's cell (the PC
    palette); a few cells' glyphs have their foreground colour;
  - the chapter page's first 24 lines are the terminal's page, in the page
    colours, with the status line in the status colours;
  - keys, on LONG_PAGE (a chapter of many pages): Down moves the page a line, Page Down 23 lines, End to the end,
    Home back, Esc to the menu; in the menu Down moves the bar.
"""
import io
import os
import sys
import tempfile

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from tmux_cells import PALETTE, parse_capture

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def rgb(value):
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run", "--user-data-dir=" + profile, "--window-size=1000,700",
                 "--hide-scrollbars", "--force-device-scale-factor=1"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def geometry(driver, selector):
    """Left, top, cell width and row height of a pre block, in CSS pixels."""
    return driver.execute_script("""
        const pre = document.querySelector(arguments[0]);
        const box = pre.getBoundingClientRect();
        const probe = document.createElement('span');
        probe.textContent = 'M'.repeat(80);
        pre.appendChild(probe);
        const width = probe.getBoundingClientRect().width / 80;
        probe.remove();
        return [box.left, box.top, width, parseFloat(getComputedStyle(pre).lineHeight)];
    """, selector)


def screenshot(driver, path):
    png = driver.get_screenshot_as_png()
    open(path, "wb").write(png)
    return Image.open(io.BytesIO(png)).convert("RGB")


def cell_box(geo, column, row):
    left, top, width, height = geo
    return (left + (column - 1) * width, top + (row - 1) * height, width, height)


def background_at(image, geo, column, row):
    x, y, _, _ = cell_box(geo, column, row)
    return image.getpixel((int(x) + 1, int(y) + 1))


def has_colour(image, geo, column, row, colour):
    x, y, w, h = cell_box(geo, column, row)
    for py in range(int(y) + 1, int(y + h) - 1):
        for px in range(int(x) + 1, int(x + w) - 1):
            if all(abs(a - b) <= 12 for a, b in zip(image.getpixel((px, py)), colour)):
                return True
    return False


def compare_rows(element, screen, rows, what):
    shown = element.get_attribute("textContent").split("\n")
    for r in range(rows):
        terminal = "".join(cell[0] for cell in screen[r]).rstrip()
        check(r < len(shown) and shown[r].rstrip() == terminal, "%s row %d reads %r" % (what, r + 1, terminal))


def compare_cells(image, geo, screen, rows, what):
    wrong = []
    for r in range(1, rows + 1):
        for c in range(1, 81):
            expected = rgb(PALETTE[screen[r - 1][c - 1][2]])
            got = background_at(image, geo, c, r)
            if any(abs(a - b) > 12 for a, b in zip(got, expected)):
                wrong.append((c, r, got, expected))
    check(not wrong, "%s: every cell's background has the terminal's colour%s" %
          (what, "" if not wrong else " (first wrong: column %d row %d %s, expected %s; %d wrong)" %
           (wrong[0] + (len(wrong),))))


def main():
    site, menu_capture, chapter_capture, chapter_page, long_page, shots = sys.argv[1:7]
    menu = parse_capture(menu_capture)
    page = parse_capture(chapter_capture)
    profile = tempfile.mkdtemp(prefix="ph-chromium.")
    driver = browser(profile)
    try:
        driver.get("file://" + os.path.abspath(os.path.join(site, "index.html")))
        geo = geometry(driver, "nav pre")
        image = screenshot(driver, os.path.join(shots, "index.png"))
        compare_rows(driver.find_element(By.CSS_SELECTOR, "nav pre"), menu, 25, "menu")
        compare_cells(image, geo, menu, 25, "menu")
        # Glyphs in their colours: each first cell of a row that is neither blank nor a box's blank.
        glyphs = [(c, r) for r in range(1, 26) for c in range(1, 81) if menu[r - 1][c - 1][0] not in " "]
        for c, r in glyphs[:: max(1, len(glyphs) // 12)]:
            cell = menu[r - 1][c - 1]
            check(has_colour(image, geo, c, r, rgb(PALETTE[cell[1]])),
                  "menu cell %d,%d (%r) is drawn in colour %d" % (c, r, cell[0], cell[1]))

        links = driver.find_elements(By.CSS_SELECTOR, "nav a")
        check(driver.switch_to.active_element == links[0], "the menu opens with its first entry chosen")
        driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        check(driver.switch_to.active_element == links[1] and "bar" in links[1].get_attribute("class")
              and "bar" not in (links[0].get_attribute("class") or ""), "Down moves the bar to the second entry")

        driver.get("file://" + os.path.abspath(os.path.join(site, chapter_page)))
        geo = geometry(driver, "#text")
        image = screenshot(driver, os.path.join(shots, "chapter.png"))
        compare_rows(driver.find_element(By.ID, "text"), page, 24, "chapter")
        compare_cells(image, geo, page, 24, "chapter page")
        status = driver.find_element(By.ID, "status").rect
        x, y = int(status["x"]) + 2, int(status["y"]) + 2
        check(image.getpixel((x, y)) == rgb(PALETTE[page[24][0][2]]), "the status line has the terminal's status colour")

        driver.get("file://" + os.path.abspath(os.path.join(site, long_page)))
        row = geometry(driver, "#text")[3]
        body = driver.find_element(By.TAG_NAME, "body")
        moves = [(Keys.ARROW_DOWN, lambda before: before + row, "Down moves the page one line"),
                 (Keys.PAGE_DOWN, lambda before: before + 23 * row, "Page Down moves the page 23 lines"),
                 (Keys.PAGE_UP, lambda before: before - 23 * row, "Page Up moves it back 23 lines"),
                 (Keys.END, lambda before: driver.execute_script(
                     "return document.documentElement.scrollHeight - innerHeight"), "End goes to the end"),
                 (Keys.HOME, lambda before: 0, "Home goes to the top")]
        for key, expected, what in moves:
            before = driver.execute_script("return scrollY")
            body.send_keys(key)
            after = driver.execute_script("return scrollY")
            check(abs(after - expected(before)) <= 1 and after != before, "%s (%s to %s)" % (what, before, after))
        body.send_keys(Keys.F6)
        check("f0" in driver.find_element(By.ID, "text").get_attribute("class").split(),
              "F6 raises the page's foreground past 15 to 0")
        body.send_keys(Keys.ESCAPE)
        check(driver.current_url.endswith("/index.html"), "Esc goes back to the menu")

        # A phone's width: the block keeps its 80 columns and scrolls sideways.
        driver.set_window_size(360, 640)
        for page_name, selector in (("index.html", "nav pre"), (chapter_page, "#text")):
            driver.get("file://" + os.path.abspath(os.path.join(site, page_name)))
            narrow = driver.execute_script("""
                const pre = document.querySelector(arguments[0]);
                const probe = document.createElement("span");
                probe.textContent = "M".repeat(80);
                pre.appendChild(probe);
                const columns = probe.getBoundingClientRect().width;
                const oneRow = probe.getBoundingClientRect().height <= parseFloat(getComputedStyle(pre).lineHeight) + 1;
                probe.remove();
                const scroller = pre.parentElement;
                return [oneRow && pre.getBoundingClientRect().width >= columns - 1,
                        scroller.scrollWidth > scroller.clientWidth, document.documentElement.scrollWidth <= innerWidth];
            """, selector)
            check(narrow == [True, True, True],
                  "%s at 360 pixels: lines unwrapped, the block scrolls sideways, the page does not (%s)" % (page_name, narrow))
    finally:
        driver.quit()
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
