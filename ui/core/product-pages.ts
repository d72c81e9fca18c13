// The program's own web pages.

export const PRODUCT_PAGES = {
  download: 'https://wexa.app/download',
  docs: 'https://wexa.app/docs',
  changelog: 'https://wexa.app/changelog',
} as const;
