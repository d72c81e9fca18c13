// @vitest-environment jsdom
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import SeoPanel from './SeoPanel.svelte';
import { auditEntry, type SeoAudit, type SeoCheck } from './seo-audit';

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge();
  app.active = '/v/a.md';
});
afterEach(() => cleanup());

const withScore = (score: number, statuses: SeoCheck['status'][] = []): SeoAudit => {
  const base = auditEntry({ body: '', frontmatter: {}, slug: 's', titleField: 'title', descriptionField: '' });
  const checks = base.checks.map((c, i) => ({ ...c, status: statuses[i] ?? 'pass' }));
  return { ...base, score, checks };
};

describe('SeoPanel', () => {
  it.each([
    [80, 'Looking good', 'rgb(52, 211, 153)'],
    [79, 'Needs attention', 'rgb(251, 191, 36)'],
    [59, 'Needs work', 'var(--danger, #f87171)'],
  ])('a score of %d reads "%s"', (score, label, colour) => {
    const { getByText, getByRole } = render(SeoPanel, { audit: withScore(score), onConfigure: () => {} });
    expect((getByText(label) as HTMLElement).style.color).toBe(colour);
    const ring = getByRole('img', { name: `SEO score ${score} of 100` });
    const fill = ring.querySelector('.fill')!;
    expect(Number(fill.getAttribute('stroke-dashoffset'))).toBeCloseTo(100.53096491487338 * (1 - score / 100), 9);
  });

  it('counts failures and warnings, opens failures and warnings only, and shows the mapping', async () => {
    const one = render(SeoPanel, { audit: withScore(70, ['warn']), onConfigure: () => {} });
    expect(one.getByText('0 failing · 1 warning')).toBeTruthy();
    one.unmount();
    const { getByText, container } = render(SeoPanel, { audit: withScore(70, ['warn', 'warn', 'fail', 'na']), onConfigure: () => {} });
    expect(getByText('1 failing · 2 warnings')).toBeTruthy();
    expect([...container.querySelectorAll('.group-label')].map((e) => e.textContent)).toEqual(['FAILURES', 'WARNINGS', 'PASSED', 'NOT CHECKED']);
    expect(container.querySelectorAll('[data-group="pass"] .check')).toHaveLength(0);
    await fireEvent.click(getByText('PASSED'));
    expect(container.querySelectorAll('[data-group="pass"] .check')).toHaveLength(10);
    expect(container.querySelector('.seo-mapping')!.textContent!.replace(/\s+/g, ' ').trim()).toBe(
      'title → title description → (none) keyword → (none) slug → s',
    );
  });

  it('shows what each link answered and drops an answer for a changed link list', async () => {
    const audit = (links: string[]): SeoAudit => ({ ...withScore(90), externalLinks: links });
    const urls = ['https://gone.b', 'https://moved.b', 'https://slow.b', 'https://deny.b'];
    fake.answer('check_external_links', [
      { url: urls[0], status: 410, error: '' },
      { url: urls[1], status: 200, error: '' },
      { url: urls[2], status: 0, error: 'no answer within 10 seconds' },
      { url: urls[3], status: 403, error: '' },
    ]);
    const view = render(SeoPanel, { audit: audit(urls), onConfigure: () => {} });
    await fireEvent.click(view.getByText('External links'));
    await fireEvent.click(view.getByText('Check external links for broken ones'));
    await waitFor(() => expect(view.getByText('3 broken of 4')).toBeTruthy());
    expect([...view.container.querySelectorAll('.link .hint')].map((e) => e.textContent)).toEqual([
      '410, not found', 'works', 'no answer within 10 seconds', '403, refused',
    ]);
    expect(view.getByText('Check again')).toBeTruthy();
    await view.rerender({ audit: audit(urls.slice(0, 2)), onConfigure: () => {} });
    expect(view.container.querySelector('.seo-links .group-count')!.textContent).toBe('2');

    // The list changes while the check runs: the answer is dropped.
    fake.answer('check_external_links', [{ url: urls[0], status: 200, error: '' }], 20);
    await fireEvent.click(view.getByText('Check external links for broken ones'));
    expect((view.getByText('Checking links…') as HTMLButtonElement).disabled).toBe(true);
    await view.rerender({ audit: audit([urls[0]]), onConfigure: () => {} });
    await waitFor(() => expect(view.getByText('Check external links for broken ones')).toBeTruthy());
    expect(view.container.querySelectorAll('.link .hint')).toHaveLength(0);
    expect(fake.callsOf('check_external_links')).toHaveLength(2);
  });

  it('configures the fields through its callback and hints the scored title', async () => {
    let asked = 0;
    const a = auditEntry({ body: '', frontmatter: { title: 'Post' }, slug: '', titleField: 'title', descriptionField: '', composedTitle: 'Post | Site' });
    const { getByText } = render(SeoPanel, { audit: a, onConfigure: () => asked++ });
    await fireEvent.click(getByText('Configure SEO fields…'));
    expect(asked).toBe(1);
    await fireEvent.click(getByText('PASSED'));
    expect(getByText('Scored as: Post | Site').getAttribute('title')).toBe('Post | Site');
  });
});
