import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { CalendarGrid, dayKeyTarget } from './CalendarGrid';
import type { DayEntry } from './heatmapData';

// jsdom lays nothing out: the grid is drawn only once its box has a width.
const width = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'clientWidth');
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => 900 });
});
afterAll(() => {
  if (width) Object.defineProperty(HTMLElement.prototype, 'clientWidth', width);
});

const entry = (date: string, minutes: number): DayEntry => ({ date, activeSec: minutes * 60, focusSec: 0, productivity: 0, value: minutes });

// A Wednesday: the grid runs from 2025-06-11 to 2026-06-10.
const TODAY = new Date(2026, 5, 10, 15, 0);

function renderGrid(selectedDate: string | null = null) {
  const onSelect = vi.fn();
  const entries = new Map([entry('2026-06-09', 90), entry('2026-06-03', 30), entry('2025-06-11', 5)].map((e) => [e.date, e]));
  render(
    <CalendarGrid
      today={TODAY}
      todayKey="2026-06-10"
      entries={entries}
      maxValue={90}
      selectedDate={selectedDate}
      colors={['c0', 'c1', 'c2', 'c3', 'c4']}
      monthLabel={(d) => String(d.getMonth() + 1)}
      weekdayLabel={(k) => k}
      tooltip={(date, e) => ({ title: date, detail: e ? `${e.value} min` : 'no data' })}
      label="Activity calendar"
      dayLabel={(date, e) => `${date}, ${e ? `${e.value} min` : 'no data'}`}
      onSelect={onSelect}
    />,
  );
  return onSelect;
}

const cell = (date: string) => screen.getByTestId(`heatmap-cell-${date}`);
const focused = () => (document.activeElement as HTMLElement | null)?.dataset.date;

describe('CalendarGrid for the keyboard', () => {
  it('is one tab stop, on today, and names every day with its date and figure', () => {
    renderGrid();
    const group = screen.getByRole('group', { name: 'Activity calendar' });
    const days = group.querySelectorAll('[data-date]');
    expect(days).toHaveLength(365);
    const stops = [...days].filter((d) => d.getAttribute('tabindex') === '0');
    expect(stops.map((d) => (d as HTMLElement).dataset.date)).toEqual(['2026-06-10']);
    expect(cell('2026-06-10').getAttribute('aria-current')).toBe('date');
    expect(cell('2026-06-09').getAttribute('aria-label')).toBe('2026-06-09, 90 min');
    expect(cell('2026-06-08').getAttribute('aria-label')).toBe('2026-06-08, no data');
    expect(cell('2026-06-08').getAttribute('aria-disabled')).toBe('true');
  });

  it('starts on the chosen day, shown as pressed', () => {
    renderGrid('2026-06-03');
    expect(cell('2026-06-03').getAttribute('tabindex')).toBe('0');
    expect(cell('2026-06-03').getAttribute('aria-pressed')).toBe('true');
    expect(cell('2026-06-09').getAttribute('aria-pressed')).toBe('false');
    expect(cell('2026-06-10').getAttribute('tabindex')).toBe('-1');
  });

  it('moves by day and by week with the arrows, to the ends with Home and End, and keeps the one tab stop', () => {
    renderGrid();
    cell('2026-06-10').focus();
    const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });
    press('ArrowUp');
    expect(focused()).toBe('2026-06-09');
    press('ArrowLeft');
    expect(focused()).toBe('2026-06-02');
    press('ArrowRight');
    press('ArrowDown');
    expect(focused()).toBe('2026-06-10');
    // Past the last day nothing moves.
    press('ArrowRight');
    expect(focused()).toBe('2026-06-10');
    press('Home');
    expect(focused()).toBe('2025-06-11');
    expect(cell('2025-06-11').getAttribute('tabindex')).toBe('0');
    expect(cell('2026-06-10').getAttribute('tabindex')).toBe('-1');
    press('End');
    expect(focused()).toBe('2026-06-10');
  });

  it('chooses a day with data by its button and shows its tooltip while focused', () => {
    const onSelect = renderGrid();
    fireEvent.focus(cell('2026-06-09'));
    expect(screen.getByTestId('heatmap-tooltip').textContent).toContain('90 min');
    // The pointer passing over another day shows that day, and leaving it shows the focused one again.
    fireEvent.mouseEnter(cell('2026-06-03'));
    expect(screen.getByTestId('heatmap-tooltip').textContent).toContain('30 min');
    fireEvent.mouseLeave(cell('2026-06-03'));
    expect(screen.getByTestId('heatmap-tooltip').textContent).toContain('90 min');
    // A day reached by the keys shows its own, though the pointer still rests on another.
    fireEvent.mouseEnter(cell('2026-06-03'));
    fireEvent.focus(cell('2026-06-08'));
    expect(screen.getByTestId('heatmap-tooltip').textContent).toBe('2026-06-08no data');
    fireEvent.focus(cell('2026-06-09'));
    fireEvent.click(cell('2026-06-09'));
    fireEvent.click(cell('2026-06-08'));
    expect(onSelect.mock.calls).toEqual([['2026-06-09']]);
    fireEvent.blur(cell('2026-06-09'));
    expect(screen.queryByTestId('heatmap-tooltip')).toBeNull();
  });
});

describe('dayKeyTarget', () => {
  it.each([
    ['ArrowUp', 10, 9],
    ['ArrowDown', 10, 11],
    ['ArrowLeft', 10, 3],
    ['ArrowRight', 10, 17],
    ['ArrowLeft', 3, 0],
    ['ArrowRight', 362, 364],
    ['ArrowUp', 0, 0],
    ['Home', 200, 0],
    ['End', 2, 364],
    ['Enter', 10, null],
  ])('%s from day %i of 365 goes to %s', (key, from, want) => {
    expect(dayKeyTarget(key, from, 365)).toBe(want);
  });
});
