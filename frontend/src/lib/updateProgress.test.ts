import { describe, expect, it } from 'vitest';
import { progressPercent, progressText, updateErrorDetail } from './updateProgress';

const MiB = 1024 * 1024;

describe('update progress', () => {
  it('shows 3 of 12 MiB as a quarter', () => {
    expect(progressPercent(3 * MiB, 12 * MiB)).toBe(25);
    expect(progressText(3 * MiB, 12 * MiB, 25)).toBe('3.0 MB / 12.0 MB (25%)');
  });

  it('has no percentage while the size is unknown', () => {
    expect(progressPercent(5000, 0)).toBeNull();
  });

  it.each([
    [undefined, 'Unknown error'],
    ['manifest unreadable', 'manifest unreadable'],
    [new Error('fetch failed', { cause: 'dns' }), 'fetch failed | dns'],
    [new Error('fetch failed', { cause: { code: 7 } }), 'fetch failed | {"code":7}'],
    [new Error('plain'), 'plain'],
    [{ status: 404 }, '{"status":404}'],
  ])('detail of %s', (e, text) => {
    expect(updateErrorDetail(e)).toBe(text);
  });
});
