// A small Markdown subset for release notes, parsed into a block list and
// rendered as React elements: the text never becomes HTML, so nothing in the
// notes can inject markup.
import type { ReactNode } from 'react';
import { openExternal } from './openExternal';

export type Inline =
  | { kind: 'text'; text: string }
  | { kind: 'link'; label: string; href: string }
  | { kind: 'bold'; text: string }
  | { kind: 'code'; text: string };

export type Block =
  | { kind: 'paragraph'; text: string }
  | { kind: 'list'; items: string[] }
  | { kind: 'heading'; level: 2 | 3; text: string }
  | { kind: 'rule' }
  | { kind: 'table'; header: string[]; rows: string[][] };

export function normalizeMarkdown(text: string): string {
  return text
    .replace(/\r\n/g, '\n')
    .replace(/\s+(?=#{1,6} )/g, '\n')
    .replace(/\s+(-{3,})(?=\s)\s+/g, '\n$1\n')
    .replace(/\s+(?=- )/g, '\n')
    .replace(/\s+(?=\|)/g, '\n')
    .trim();
}

function isTableRow(line: string): boolean {
  const t = line.trim();
  return t.length > 2 && t.startsWith('|') && t.endsWith('|');
}

function cellsOf(line: string): string[] {
  const t = line.trim();
  return t
    .slice(1, -1)
    .split('|')
    .map((c) => c.trim());
}

function isSeparatorCell(cell: string): boolean {
  return cell.startsWith('---') || /-+:?$/.test(cell);
}

export function parseMarkdown(text: string): Block[] {
  const lines = normalizeMarkdown(text).split('\n');
  const blocks: Block[] = [];
  let paragraph: string[] = [];
  let list: string[] = [];
  const closeParagraph = () => {
    const joined = paragraph.join(' ').trim();
    if (joined) blocks.push({ kind: 'paragraph', text: joined });
    paragraph = [];
  };
  const closeList = () => {
    if (list.length) blocks.push({ kind: 'list', items: list });
    list = [];
  };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const t = line.trim();
    if (isTableRow(line)) {
      closeParagraph();
      closeList();
      const rows: string[][] = [];
      while (i < lines.length && isTableRow(lines[i])) rows.push(cellsOf(lines[i++]));
      i--;
      const bodyStart = rows.length >= 2 && rows[1].every(isSeparatorCell) ? 2 : 1;
      blocks.push({ kind: 'table', header: rows[0], rows: rows.slice(bodyStart) });
    } else if (t === '') {
      closeParagraph();
      closeList();
    } else if (t === '---') {
      closeParagraph();
      closeList();
      blocks.push({ kind: 'rule' });
    } else if (t.startsWith('### ')) {
      closeParagraph();
      closeList();
      blocks.push({ kind: 'heading', level: 3, text: t.slice(4) });
    } else if (t.startsWith('## ') || t.startsWith('# ')) {
      closeParagraph();
      closeList();
      blocks.push({ kind: 'heading', level: 2, text: t.slice(t.indexOf(' ') + 1) });
    } else if (t.startsWith('- ')) {
      closeParagraph();
      list.push(t.slice(2));
    } else {
      closeList();
      paragraph.push(line);
    }
  }
  closeParagraph();
  closeList();
  return blocks;
}

const INLINE_PATTERNS: [RegExp, (m: RegExpExecArray) => Inline][] = [
  [/^\[([^\]]+)\]\((https?:\/\/[^\s)]+)\)/, (m) => ({ kind: 'link', label: m[1], href: m[2] })],
  [/^\*\*([^*]+)\*\*/, (m) => ({ kind: 'bold', text: m[1] })],
  [/^`([^`]+)`/, (m) => ({ kind: 'code', text: m[1] })],
];

export function parseInline(text: string): Inline[] {
  const out: Inline[] = [];
  let rest = text;
  outer: while (rest.length > 0) {
    for (const [re, make] of INLINE_PATTERNS) {
      const m = re.exec(rest);
      if (m) {
        out.push(make(m));
        rest = rest.slice(m[0].length);
        continue outer;
      }
    }
    const next = rest.slice(1).search(/[[*`]/);
    const len = next === -1 ? rest.length : next + 1;
    const piece = rest.slice(0, len);
    const last = out[out.length - 1];
    if (last && last.kind === 'text') last.text += piece;
    else out.push({ kind: 'text', text: piece });
    rest = rest.slice(len);
  }
  return out;
}

/** Opens a link's address; the default sends it to the user's browser. */
export type OpenLink = (url: string) => void;
const openInBrowser: OpenLink = (url) => void openExternal(url);

function renderInline(text: string, openLink: OpenLink): ReactNode[] {
  return parseInline(text).map((part, i) => {
    switch (part.kind) {
      case 'link':
        return (
          <a
            key={i}
            href={part.href}
            className="text-primary underline underline-offset-2"
            onClick={(e) => {
              e.preventDefault();
              openLink(part.href);
            }}
          >
            {part.label}
          </a>
        );
      case 'bold':
        return (
          <strong key={i} className="font-semibold text-foreground">
            {part.text}
          </strong>
        );
      case 'code':
        return (
          <code key={i} className="rounded bg-muted px-1 font-mono text-[85%]">
            {part.text}
          </code>
        );
      default:
        return <span key={i}>{part.text}</span>;
    }
  });
}

export function renderMarkdown(text: string, openLink: OpenLink = openInBrowser): ReactNode {
  const blocks = parseMarkdown(text);
  return (
    <div className="flex flex-col gap-2 text-sm text-muted-foreground">
      {blocks.map((b, i) => {
        switch (b.kind) {
          case 'paragraph':
            return <p key={i}>{renderInline(b.text, openLink)}</p>;
          case 'list':
            return (
              <ul key={i} className="list-disc space-y-1 pl-5">
                {b.items.map((item, j) => (
                  <li key={j}>{renderInline(item, openLink)}</li>
                ))}
              </ul>
            );
          case 'heading':
            return b.level === 3 ? (
              <h4 key={i} className="text-xs uppercase tracking-widest text-muted-foreground">
                {b.text}
              </h4>
            ) : (
              <h3 key={i} className="text-sm font-semibold text-foreground">
                {b.text}
              </h3>
            );
          case 'rule':
            return <hr key={i} className="border-border/60" />;
          case 'table':
            return (
              <div key={i} className="overflow-x-auto rounded-lg border border-border/60">
                <table className="w-full text-left text-xs">
                  <thead className="bg-muted/60">
                    <tr>
                      {b.header.map((c, j) => (
                        <th key={j} className="px-2 py-1 font-medium">
                          {renderInline(c, openLink)}
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {b.rows.map((row, r) => (
                      <tr key={r} className="border-t border-border/60">
                        {row.map((c, j) => (
                          <td key={j} className="px-2 py-1">
                            {renderInline(c, openLink)}
                          </td>
                        ))}
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            );
        }
      })}
    </div>
  );
}
