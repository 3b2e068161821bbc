import { describe, expect, it } from 'vitest';
import { OPERATOR_CONTACT_EMAIL } from '@/lib/config';
import { legalDocument, privacyPolicyEn, privacyPolicyZh, termsOfServiceEn, termsOfServiceZh } from './legalDocuments';

describe('legal documents', () => {
  it.each([
    ['privacy policy', privacyPolicyZh, privacyPolicyEn, [2, 5, 4, 3, 3, 5, 2, 1, 1, 2, 3]],
    ['terms of service', termsOfServiceZh, termsOfServiceEn, [3, 3, 3, 3, 2, 2, 3, 4, 3, 3, 4]],
  ])('the %s has the same numbered sections and paragraph counts in both languages', (_what, zh, en, counts) => {
    for (const doc of [zh, en]) {
      expect(doc.updatedAt).toBe('2025-01-20');
      expect(doc.sections.map((s) => s.paragraphs.length)).toEqual(counts);
      doc.sections.forEach((s, i) => expect(s.title.startsWith(`${i + 1}. `)).toBe(true));
      expect(doc.sections.flatMap((s) => s.paragraphs).every((p) => p.trim().length > 0)).toBe(true);
    }
  });

  it('names the contact address after its label', () => {
    expect(privacyPolicyZh.sections[10].paragraphs[1]).toMatch(/^邮箱：\S+@\S+$/);
    expect(privacyPolicyEn.sections[10].paragraphs[1]).toMatch(/^Email: \S+@\S+$/);
  });

  it('names the contact the build was given, by default the local operator, never a placeholder', () => {
    expect(OPERATOR_CONTACT_EMAIL).toMatch(/^[^\s@]+@[^\s@]+$/);
    expect(OPERATOR_CONTACT_EMAIL).not.toMatch(/\.example$/);
    for (const doc of [privacyPolicyZh, privacyPolicyEn, termsOfServiceZh, termsOfServiceEn]) {
      const text = JSON.stringify(doc);
      expect(text).toContain(OPERATOR_CONTACT_EMAIL);
      expect(text).not.toContain('.example');
    }
  });

  it.each([
    ['en-US', 'Dayweaver Privacy Policy', 'Dayweaver Terms of Service'],
    ['zh-CN', 'Dayweaver 隐私协议', 'Dayweaver 用户使用协议'],
  ])('%s opens its own version', (language, privacy, terms) => {
    expect(legalDocument('privacy', language).title).toBe(privacy);
    expect(legalDocument('terms', language).title).toBe(terms);
  });
});
