import { describe, expect, it } from 'vitest';
import { render } from '@testing-library/react';
import enUS from '@/i18n/locales/en-US';
import { ACHIEVEMENT_BADGES, AchievementBadge, BADGE_SPECS, FRAME_BADGES } from './badges';

const catalogueIds = Object.keys(enUS.achievements.items);

describe('ACHIEVEMENT_BADGES', () => {
  it('draws every catalogue entry, each with its own gradient id and look', () => {
    expect(catalogueIds).toHaveLength(99);
    expect(Object.keys(ACHIEVEMENT_BADGES).sort()).toEqual([...catalogueIds].sort());
    const specs = Object.values(BADGE_SPECS);
    expect(new Set(specs.map((s) => s.id)).size).toBe(99);
    const looks = specs.map((s) => JSON.stringify([s.colors, s.shape, s.glyph, s.caption, s.glyphText]));
    expect(new Set(looks).size).toBe(99);
    for (const s of specs) expect(s.colors.length).toBeGreaterThanOrEqual(2);
  });

  it('builds the 24 newer badges on the shared frame', () => {
    expect(FRAME_BADGES).toHaveLength(24);
    expect(BADGE_SPECS.ach_focus_1500h).toMatchObject({ id: 'bw05', colors: ['#fbcfe8', '#a21caf'], fill: '#1a041a', shape: 'diamond', caption: '1500h' });
    expect(BADGE_SPECS.ach_focus_session_30m).toMatchObject({ id: 'bw10', caption: undefined, glyphText: { text: '30m', size: 6 } });
  });

  it('keeps the references of two copies of one badge apart', () => {
    const { container } = render(
      <>
        <AchievementBadge achievementId="ach_focus_5h" size={96} />
        <AchievementBadge achievementId="ach_focus_5h" size={40} />
      </>,
    );
    const ids = [...container.querySelectorAll('linearGradient, radialGradient, filter')].map((e) => e.id);
    expect(ids).toHaveLength(4);
    expect(new Set(ids).size).toBe(4);
    expect(ids.every((id) => id.startsWith('bw01'))).toBe(true);
    const svg = container.querySelectorAll('svg')[1];
    const grad = svg.querySelector('linearGradient')!.id;
    expect(svg.querySelector('polygon')!.getAttribute('stroke')).toBe(`url(#${grad})`);
    expect(svg.querySelector('text')!.textContent).toBe('5h');
  });

  it('shows a muted disc for an id without a drawing', () => {
    const { container } = render(<AchievementBadge achievementId="ach_unknown" />);
    expect(container.querySelector('svg')!.dataset.badge).toBe('none');
  });
});
