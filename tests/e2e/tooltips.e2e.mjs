// The labels of the collapsed sidebar's icons behave as tooltips should for
// those who need them: Escape puts one away, the pointer can rest on it, it
// goes with its icon out of sight, and only the latest act's shows.
import { call, expect, openPage, readUntil, signIn } from './harness.mjs';

/** The labels on screen, by their text. */
const labels = (page) =>
  page.evaluate(() => [...document.querySelectorAll('[data-testid=tip]')].filter((el) => el.checkVisibility()).map((el) => el.textContent));
const focused = (page) => page.evaluate(() => document.activeElement?.getAttribute('data-testid') ?? document.activeElement?.tagName);
const hovered = (page, id) => page.getByTestId(id).evaluate((el) => el.matches(':hover'));
const same = (want) => (got) => JSON.stringify(got) === JSON.stringify(want);

/** Brings the keyboard to the icon `id` as a user does: from the logo on, with Tab. */
async function tabTo(page, id) {
  await page.locator('[data-testid=sidebar] img').first().click();
  for (let i = 0; i < 20; i++) {
    await page.keyboard.press('Tab');
    if ((await focused(page)) === id) return;
  }
  throw new Error(`the Tab key never reached ${id}`);
}

/** The pointer away from the sidebar and its labels, over the view. */
const pointerAway = (page) => page.mouse.move(700, 400);

/** Neither the pointer nor the keyboard on an icon, and no label: where each case starts. */
async function noLabel(page) {
  await page.evaluate(() => document.activeElement?.blur());
  await pointerAway(page);
  await readUntil(() => labels(page), same([]), 'no label before the case');
}

export const tests = [
  ['Escape puts the label away and leaves the focus and the pointer where they are', async (ctx) => {
    ctx.page = await openPage(ctx.browser, ctx.host);
    const { page, host } = ctx;
    await call(host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    await page.reload();
    await signIn(page);
    await page.getByTestId('toggle-sidebar').click();
    await readUntil(() => page.getByTestId('sidebar').evaluate((el) => el.getBoundingClientRect().width), (w) => w < 90, 'the sidebar collapsed');
    await pointerAway(page);

    await tabTo(page, 'nav-goals');
    await readUntil(() => labels(page), same(['Goals']), 'the keyboard shows the label of the icon it is on');
    await page.keyboard.press('Escape');
    await readUntil(() => labels(page), same([]), 'Escape put the keyboard\'s label away');
    expect((await focused(page)) === 'nav-goals', `the focus stayed on the icon: ${await focused(page)}`);

    await page.getByTestId('nav-timeline').hover();
    await readUntil(() => labels(page), same(['Timeline']), 'the pointer shows the label of the icon under it');
    await page.keyboard.press('Escape');
    await readUntil(() => labels(page), same([]), 'Escape put the pointer\'s label away');
    expect(await hovered(page, 'nav-timeline'), 'the pointer stayed on the icon');
    expect((await focused(page)) === 'nav-goals', `the focus stayed on its icon: ${await focused(page)}`);
    // The next act shows a label again.
    await page.getByTestId('nav-heatmap').hover();
    await readUntil(() => labels(page), same(['Heatmap']), 'the pointer on the next icon shows its label');
    await pointerAway(page);
    await readUntil(() => labels(page), same([]), 'the label went with the pointer');
  }],

  ['the pointer can go from the icon onto its label and rest there; the label goes once the pointer leaves both', async ({ page }) => {
    await noLabel(page);
    // An icon of the list and one of the buttons below it, at the smallest window too.
    for (const size of [{ width: 1280, height: 800 }, { width: 1024, height: 600 }]) {
      await page.setViewportSize(size);
      for (const [id, text] of [['nav-heatmap', 'Heatmap'], ['toggle-language', 'Switch language']]) {
        const where = `${id} at ${size.width}×${size.height}`;
        const icon = await page.getByTestId(id).boundingBox();
        await page.mouse.move(icon.x + icon.width / 2, icon.y + icon.height / 2);
        await readUntil(() => labels(page), same([text]), `${where}: the label shows`);
        const label = await page.getByTestId('tip').boundingBox();
        // Across the gap between the two, in small steps, as a hand moves.
        await page.mouse.move(label.x + label.width / 2, label.y + label.height / 2, { steps: 12 });
        await readUntil(async () => ({ labels: await labels(page), onIt: await page.getByTestId('tip').evaluate((el) => el.matches(':hover')).catch(() => false) }),
          same({ labels: [text], onIt: true }), `${where}: the pointer rests on the label, which stays`);
        await pointerAway(page);
        await readUntil(() => labels(page), same([]), `${where}: the label went once the pointer left it`);
      }
    }
    await page.setViewportSize({ width: 1280, height: 800 });
  }],

  ['one label at a time: the latest act\'s, pointer or keyboard', async ({ page }) => {
    await noLabel(page);
    await tabTo(page, 'nav-dashboard');
    await readUntil(() => labels(page), same(['Dashboard']), 'the keyboard\'s label');
    await page.getByTestId('nav-reports').hover();
    await readUntil(() => labels(page), same(['Reports']), 'the pointer\'s label in place of the keyboard\'s');
    await page.keyboard.press('Tab');
    await readUntil(() => focused(page), (f) => f === 'nav-focus', 'Tab went on to the next icon');
    await readUntil(() => labels(page), same(['Focus']), 'the keyboard\'s label in place of the pointer\'s');
    // The pointer leaving its icon does not take the keyboard's label.
    await pointerAway(page);
    await readUntil(() => labels(page), same(['Focus']), 'the keyboard\'s label stays');
    await page.keyboard.press('Escape');
    await readUntil(() => labels(page), same([]), 'Escape put it away');
  }],

  ['the label goes when its icon leaves sight: the window made smaller, the list scrolled', async ({ page }) => {
    await noLabel(page);
    // The keyboard on Profile at the default size; the smallest window scrolls it out of the list.
    await tabTo(page, 'nav-profile');
    await readUntil(() => labels(page), same(['Profile']), 'Profile\'s label at 1280×800');
    await page.setViewportSize({ width: 1024, height: 600 });
    const nav = page.getByTestId('sidebar-nav');
    const outOfList = () => page.getByTestId('nav-profile').evaluate((el) => {
      const r = el.getBoundingClientRect();
      const box = el.closest('[data-testid=sidebar-nav]').getBoundingClientRect();
      return r.top + r.height / 2 > box.bottom;
    });
    expect(await outOfList(), 'Profile is out of the list at 1024×600');
    await readUntil(() => labels(page), same([]), 'the label went with its icon');
    expect((await focused(page)) === 'nav-profile', `the focus stayed on Profile: ${await focused(page)}`);

    // Brought back into sight by the keyboard, then the list scrolled back to its top.
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    await readUntil(() => labels(page), same(['Profile']), 'Profile\'s label once the keyboard brought it into sight');
    await nav.evaluate((el) => el.scrollTo({ top: 0 }));
    expect(await outOfList(), 'Profile is out of the list scrolled to its top');
    await readUntil(() => labels(page), same([]), 'the label went with its icon scrolled away');

    // The pointer resting on the label when the window is made smaller.
    await page.setViewportSize({ width: 1280, height: 800 });
    await pointerAway(page);
    const icon = await page.getByTestId('nav-profile').boundingBox();
    await page.mouse.move(icon.x + icon.width / 2, icon.y + icon.height / 2);
    await readUntil(() => labels(page), same(['Profile']), 'Profile\'s label under the pointer');
    const label = await page.getByTestId('tip').boundingBox();
    await page.mouse.move(label.x + label.width / 2, label.y + label.height / 2, { steps: 8 });
    await readUntil(() => page.getByTestId('tip').evaluate((el) => el.matches(':hover')).catch(() => false), (on) => on, 'the pointer on Profile\'s label');
    await page.setViewportSize({ width: 1024, height: 600 });
    await readUntil(() => labels(page), (l) => !l.includes('Profile'), 'the label went with its icon, the pointer on it');
    await page.setViewportSize({ width: 1280, height: 800 });
  }],
];
