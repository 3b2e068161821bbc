import { describe, expect, it } from 'vitest';
import { applyTheme } from './AppRoot';

describe('theme on the document', () => {
  const root = document.createElement('div');
  const prop = (name: string) => root.style.getPropertyValue(name);

  it('writes a custom colour as inline tokens and removes them for a colour set', () => {
    applyTheme(root, 'dark', 'custom', '200 50% 60%');
    expect([root.dataset.theme, root.dataset.color]).toEqual(['dark', 'custom']);
    expect([prop('--primary'), prop('--ring'), prop('--primary-foreground')]).toEqual(['200 50% 60%', '200 50% 60%', '220 20% 12%']);
    applyTheme(root, 'light', 'custom', '200 50% 60%');
    expect(prop('--primary')).toBe('200 50% 60%');
    applyTheme(root, 'light', 'ocean', '200 50% 60%');
    expect([prop('--primary'), prop('--ring'), prop('--primary-foreground')]).toEqual(['', '', '']);
    expect(root.dataset.color).toBe('ocean');
  });
});
