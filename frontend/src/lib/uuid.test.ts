import { describe, expect, it } from 'vitest';
import { uuidv4 } from './uuid';

describe('uuidv4', () => {
  it('has the version 4 layout and differs each time', () => {
    const ids = new Set(Array.from({ length: 50 }, uuidv4));
    expect(ids.size).toBe(50);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});
