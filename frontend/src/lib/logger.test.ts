import { describe, expect, it } from 'vitest';
import { serializeError } from './logger';

describe('serializeError', () => {
  it('keeps name, message and stack of an error', () => {
    const e = new TypeError('boom');
    expect(serializeError(e)).toEqual({ name: 'TypeError', message: 'boom', stack: e.stack });
  });

  it('turns a missing stack into null', () => {
    const e = new Error('x');
    e.stack = undefined;
    expect(serializeError(e)).toEqual({ name: 'Error', message: 'x', stack: null });
  });

  it.each([
    ['a text', 'nope', { message: 'nope' }],
    ['a plain object', { code: 7, detail: 'x' }, { code: 7, detail: 'x' }],
    ['null', null, { value: 'null' }],
    ['undefined', undefined, { value: 'undefined' }],
    ['a number', 42, { value: '42' }],
    ['a flag', false, { value: 'false' }],
  ])('%s', (_name, value, expected) => {
    expect(serializeError(value)).toEqual(expected);
  });

  it('falls back to the text form of an object with a cycle', () => {
    const o: Record<string, unknown> = {};
    o.self = o;
    expect(serializeError(o)).toEqual({ value: '[object Object]' });
  });
});

describe('window-level error capture', () => {
  it('logs unhandled errors and rejections with their codes', async () => {
    const { installFakeShell } = await import('@/test/fakeShell');
    const { installErrorLogging } = await import('./logger');
    const shell = installFakeShell({ log_frontend: () => null });
    installErrorLogging();
    window.dispatchEvent(new ErrorEvent('error', { message: '', filename: '', lineno: 0, colno: 0 }));
    const rejection = Object.assign(new Event('unhandledrejection'), { reason: 'lost' });
    window.dispatchEvent(rejection);
    await new Promise((r) => setTimeout(r, 0));
    expect(shell.calls.map((c) => c.args)).toEqual([
      {
        scope: 'frontend.error',
        message: 'Unhandled window error',
        meta: { errorCode: 'FRONTEND_UNHANDLED_ERROR', filename: null, lineno: null, colno: null, value: 'null' },
      },
      {
        scope: 'frontend.error',
        message: 'Unhandled promise rejection',
        meta: { errorCode: 'FRONTEND_UNHANDLED_REJECTION', reason: { message: 'lost' } },
      },
    ]);
    shell.remove();
  });
});
