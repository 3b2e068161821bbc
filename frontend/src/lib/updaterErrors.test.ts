import { describe, expect, it } from 'vitest';
import i18n from '@/i18n';
import { isPackageRefusal, UPDATER_ERROR_CODES, updaterErrorKey } from './updaterErrors';

describe('updater errors', () => {
  it('have a text in both languages for every code the module answers', () => {
    for (const lang of ['zh-CN', 'en-US']) {
      for (const code of [...UPDATER_ERROR_CODES, 'unknown']) {
        expect(i18n.exists(`updater.errors.${code}`, { lng: lang }), `${lang} ${code}`).toBe(true);
      }
    }
  });

  it.each([
    [{ code: 'signature', message: 'x' }, 'updater.errors.signature', true],
    [{ code: 'network', message: 'x' }, 'updater.errors.network', false],
    [{ code: 'made-up', message: 'x' }, 'updater.errors.unknown', false],
    [{ code: null, message: 'x' }, 'updater.errors.unknown', false],
    ['Command plugin:updater|check not found', 'updater.errors.unknown', false],
    [new Error('module failed to load'), 'updater.errors.unknown', false],
    [undefined, 'updater.errors.unknown', false],
  ])('%j', (e, key, refusal) => {
    expect(updaterErrorKey(e)).toBe(key);
    expect(isPackageRefusal(e)).toBe(refusal);
  });
});
