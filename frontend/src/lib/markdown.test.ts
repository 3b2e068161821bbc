import { describe, expect, it } from 'vitest';
import { isValidElement } from 'react';
import { parseInline, parseMarkdown, renderMarkdown } from './markdown';

describe('parseMarkdown', () => {
  it('breaks a one-line note into a heading and a list', () => {
    expect(parseMarkdown('## New - first - second')).toEqual([
      { kind: 'heading', level: 2, text: 'New' },
      { kind: 'list', items: ['first', 'second'] },
    ]);
  });

  it('reads a table with a separator row', () => {
    expect(parseMarkdown('|a|b|\n|---|---|\n|1|2|')).toEqual([{ kind: 'table', header: ['a', 'b'], rows: [['1', '2']] }]);
  });

  it('reads the row after the header as body without a separator', () => {
    expect(parseMarkdown('|a|b|\n|1|2|')).toEqual([{ kind: 'table', header: ['a', 'b'], rows: [['1', '2']] }]);
  });

  it('turns a table with blanks around its cells into paragraphs and rules', () => {
    const kinds = parseMarkdown('| a | b |\n| --- | --- |\n| 1 | 2 |').map((b) => b.kind);
    expect(kinds).not.toContain('table');
    expect(kinds).toContain('rule');
    expect(kinds).toContain('paragraph');
  });

  it('joins paragraph lines, splits at blank lines and reads small headings and rules', () => {
    expect(parseMarkdown('one\ntwo\n\n### Fixes\nthree\n---\nfour')).toEqual([
      { kind: 'paragraph', text: 'one two' },
      { kind: 'heading', level: 3, text: 'Fixes' },
      { kind: 'paragraph', text: 'three' },
      { kind: 'rule' },
      { kind: 'paragraph', text: 'four' },
    ]);
  });

  it('normalises CR LF', () => {
    expect(parseMarkdown('# Title\r\nbody')).toEqual([
      { kind: 'heading', level: 2, text: 'Title' },
      { kind: 'paragraph', text: 'body' },
    ]);
  });
});

describe('parseInline', () => {
  it.each([
    ['see [docs](https://example.com/a) now', [
      { kind: 'text', text: 'see ' },
      { kind: 'link', label: 'docs', href: 'https://example.com/a' },
      { kind: 'text', text: ' now' },
    ]],
    ['[x](javascript:alert(1))', [{ kind: 'text', text: '[x](javascript:alert(1))' }]],
    ['**bold** and `code`', [
      { kind: 'bold', text: 'bold' },
      { kind: 'text', text: ' and ' },
      { kind: 'code', text: 'code' },
    ]],
    ['a * b', [{ kind: 'text', text: 'a * b' }]],
  ])('%s', (text, parts) => {
    expect(parseInline(text)).toEqual(parts);
  });
});

describe('renderMarkdown', () => {
  it('produces elements, leaving markup in the notes as text', () => {
    const out = renderMarkdown('<img src=x onerror=alert(1)>');
    expect(isValidElement(out)).toBe(true);
    expect(JSON.stringify(out)).not.toContain('dangerouslySetInnerHTML');
  });
});
