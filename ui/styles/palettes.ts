// The sixteen accent palettes, each in a dark and a light version. Tint is the triple behind the
// state colours, ink the triple behind modal borders and scroll bars.

export type Rgb = readonly [number, number, number];

export type ThemePalette = {
  id: string;
  label: string;
  accent: string;
  accent2: string;
  contrast: string;
  gradient: readonly [string, string];
  tint: Rgb;
  bg: readonly [string, string, string, string, string];
  border: string;
  codeBg: string;
  text: string;
  textDim: string;
  textFaint: string;
  ink: Rgb;
  modalSurface: string;
};

type AccentRow = [id: string, label: string, accent: string, accent2: string, contrast: string, g1: string, g2: string, tint: Rgb];
type SurfaceRow = [
  id: string, bg0: string, bg1: string, bg2: string, bg3: string, bg4: string, border: string, codeBg: string,
  text: string, textDim: string, textFaint: string, ink: Rgb, modal: string,
];

const DARK_ACCENTS: AccentRow[] = [
  ['manuscript', 'Manuscript', '#e6e6e6', '#c9c9c9', '#161616', '#f4f4f4', '#c9c9c9', [230, 230, 230]],
  ['gilded', 'Gilded', '#e2a93b', '#c9922e', '#221b0c', '#f0c065', '#c9922e', [226, 169, 59]],
  ['nord', 'Nord', '#88c0d0', '#81a1c1', '#0d1a20', '#a3d3e0', '#81a1c1', [136, 192, 208]],
  ['catppuccin', 'Catppuccin', '#cba6f7', '#b18cf0', '#231733', '#dcc4fa', '#b18cf0', [203, 166, 247]],
  ['gruvbox', 'Gruvbox', '#fe8019', '#ea6c10', '#2a1608', '#fea254', '#ea6c10', [254, 128, 25]],
  ['everforest', 'Everforest', '#a7c080', '#8fae62', '#1e2b18', '#bcd29b', '#8fae62', [167, 192, 128]],
  ['rosepine', 'Rosé Pine', '#ebbcba', '#d7827e', '#33201f', '#f3d4d3', '#d7827e', [235, 188, 186]],
  ['solarized', 'Solarized', '#2aa198', '#268bd2', '#002b36', '#2aa198', '#268bd2', [42, 161, 152]],
  ['dracula', 'Dracula', '#bd93f9', '#ff79c6', '#1e1f29', '#bd93f9', '#ff79c6', [189, 147, 249]],
  ['monokai', 'Monokai', '#f92672', '#a6e22e', '#1a1b16', '#f92672', '#a6e22e', [249, 38, 114]],
  ['onedark', 'One Dark', '#61afef', '#c678dd', '#1b1e24', '#61afef', '#c678dd', [97, 175, 239]],
  ['tokyonight', 'Tokyo Night', '#7aa2f7', '#bb9af7', '#12131a', '#7aa2f7', '#bb9af7', [122, 162, 247]],
  ['github', 'GitHub', '#58a6ff', '#79c0ff', '#0a0c10', '#58a6ff', '#1f6feb', [88, 166, 255]],
  ['flexoki', 'Flexoki', '#4385be', '#da702c', '#100f0f', '#4385be', '#da702c', [67, 133, 190]],
  ['nightowl', 'Night Owl', '#82aaff', '#c792ea', '#011221', '#82aaff', '#c792ea', [130, 170, 255]],
  ['highcontrast', 'High Contrast', '#f38518', '#f38518', '#000000', '#f38518', '#d97310', [243, 133, 24]],
];

const DARK_SURFACES: SurfaceRow[] = [
  ['manuscript', '#0d0d0d', '#141414', '#171717', '#1e1e1e', '#282828', '#292929', '#191919', '#e8e8e8', '#9c9c9c', '#818181', [229, 229, 229], 'rgba(19, 19, 19, 0.94)'],
  ['gilded', '#0e0d0b', '#16140f', '#191712', '#211d15', '#2a2519', '#292418', '#1c1913', '#eae6dd', '#9d9583', '#878175', [214, 197, 164], 'rgba(25, 23, 18, 0.94)'],
  ['nord', '#272c37', '#2e3440', '#323847', '#3b4252', '#434c5e', '#4c566a', '#343b49', '#e5e9f0', '#aebcd4', '#9ba4b4', [216, 222, 233], 'rgba(37, 42, 52, 0.94)'],
  ['catppuccin', '#181825', '#1e1e2e', '#232338', '#2a2a40', '#313244', '#3b3c53', '#252539', '#cdd6f4', '#a6adc8', '#898d9e', [205, 214, 244], 'rgba(24, 24, 37, 0.94)'],
  ['gruvbox', '#1d2021', '#282828', '#2d2b29', '#32302f', '#3c3836', '#504945', '#2f2d2a', '#ebdbb2', '#b5a896', '#9b9289', [235, 219, 178], 'rgba(29, 32, 33, 0.94)'],
  ['everforest', '#232a2e', '#2d353b', '#323a40', '#3a444a', '#434f55', '#4f585e', '#343d43', '#d3c6aa', '#b5beb7', '#9fa69e', [211, 198, 170], 'rgba(35, 42, 46, 0.94)'],
  ['rosepine', '#191724', '#1f1d2e', '#232132', '#26233a', '#312e48', '#403d52', '#252239', '#e0def4', '#a29eb8', '#8c899f', [224, 222, 244], 'rgba(25, 23, 36, 0.94)'],
  ['solarized', '#002b36', '#073642', '#0a3a46', '#0f4450', '#194852', '#586e75', '#0a3742', '#b5bfc0', '#acb8bc', '#92a1a5', [147, 161, 161], 'rgba(7, 54, 66, 0.94)'],
  ['dracula', '#21222c', '#282a36', '#2d2f3c', '#343746', '#44475a', '#44475a', '#2d2f3c', '#f8f8f2', '#bfbfc9', '#8c98bd', [248, 248, 242], 'rgba(40, 42, 54, 0.94)'],
  ['monokai', '#1e1f1a', '#272822', '#2d2e27', '#3e3d32', '#49483e', '#49483e', '#2d2e27', '#f8f8f2', '#c2c2b0', '#999688', [248, 248, 242], 'rgba(39, 40, 34, 0.94)'],
  ['onedark', '#21252b', '#282c34', '#2c313a', '#353b45', '#3e4451', '#3e4451', '#2c313a', '#abb2bf', '#abb1b9', '#959aa2', [171, 178, 191], 'rgba(40, 44, 52, 0.94)'],
  ['tokyonight', '#16161e', '#1a1b26', '#1f2335', '#24283b', '#292e42', '#3b4261', '#1f2335', '#c0caf5', '#a9b1d6', '#858caa', [192, 202, 245], 'rgba(26, 27, 38, 0.94)'],
  ['github', '#010409', '#0d1117', '#151b23', '#21262d', '#30363d', '#30363d', '#151b23', '#e6edf3', '#939aa3', '#7e858f', [230, 237, 243], 'rgba(13, 17, 23, 0.94)'],
  ['flexoki', '#100f0f', '#1c1b1a', '#282726', '#343331', '#403e3c', '#403e3c', '#282726', '#cecdc3', '#a6a5a1', '#908f8c', [206, 205, 195], 'rgba(28, 27, 26, 0.94)'],
  ['nightowl', '#01111d', '#011627', '#0b2942', '#1d3b53', '#2c4a63', '#1d3b53', '#0b2942', '#d6deeb', '#a0b0c8', '#7993a8', [214, 222, 235], 'rgba(1, 22, 39, 0.94)'],
  ['highcontrast', '#000000', '#000000', '#0a0a0a', '#141414', '#1e1e1e', '#6fc3df', '#0a0a0a', '#ffffff', '#ffffff', '#cccccc', [255, 255, 255], 'rgba(0, 0, 0, 0.96)'],
];

const LIGHT_ACCENTS: AccentRow[] = [
  ['manuscript', 'Manuscript', '#2b2b2b', '#111111', '#fafafa', '#4a4a4a', '#111111', [43, 43, 43]],
  ['gilded', 'Gilded', '#8a6519', '#74540f', '#faf4e4', '#9c7420', '#74540f', [138, 101, 25]],
  ['nord', 'Nord', '#3e648f', '#35567b', '#eef3f9', '#4d77a5', '#35567b', [62, 100, 143]],
  ['catppuccin', 'Catppuccin', '#8839ef', '#7326d3', '#f7f0ff', '#9a55f3', '#7326d3', [136, 57, 239]],
  ['gruvbox', 'Gruvbox', '#af3a03', '#8f2f02', '#fdf3d5', '#c94e0c', '#8f2f02', [175, 58, 3]],
  ['everforest', 'Everforest', '#5f7500', '#4d5f00', '#f6fae6', '#7a9312', '#4d5f00', [95, 117, 0]],
  ['rosepine', 'Rosé Pine', '#a04f66', '#8c4257', '#fdf1f3', '#b4637a', '#8c4257', [160, 79, 102]],
  ['solarized', 'Solarized', '#268bd2', '#2aa198', '#fdf6e3', '#268bd2', '#2aa198', [38, 139, 210]],
  ['dracula', 'Dracula', '#7c3aed', '#db2777', '#f7f3ff', '#7c3aed', '#db2777', [124, 58, 237]],
  ['monokai', 'Monokai', '#c9184a', '#6a9a12', '#fff5f8', '#c9184a', '#6a9a12', [201, 24, 74]],
  ['onedark', 'One Dark', '#0470c2', '#a626a4', '#f0f6fc', '#0470c2', '#a626a4', [4, 112, 194]],
  ['tokyonight', 'Tokyo Night', '#2e7de9', '#9854f1', '#eef2ff', '#2e7de9', '#9854f1', [46, 125, 233]],
  ['github', 'GitHub', '#0969da', '#0550ae', '#ffffff', '#0969da', '#0550ae', [9, 105, 218]],
  ['flexoki', 'Flexoki', '#205ea6', '#bc5215', '#fffcf0', '#205ea6', '#bc5215', [32, 94, 166]],
  ['nightowl', 'Night Owl', '#2aaaff', '#994cc3', '#f0f7ff', '#2aaaff', '#994cc3', [42, 170, 255]],
  ['highcontrast', 'High Contrast', '#0f4a85', '#0f4a85', '#ffffff', '#0f4a85', '#0a3a6a', [15, 74, 133]],
];

const LIGHT_SURFACES: SurfaceRow[] = [
  ['manuscript', '#e9e9e9', '#fafafa', '#f2f2f2', '#eaeaea', '#dedede', '#d6d6d6', '#f1f1f1', '#141414', '#3d3d3d', '#5c5c5c', [40, 40, 40], 'rgba(250, 250, 250, 0.94)'],
  ['gilded', '#efe9dd', '#faf7f0', '#f4efe3', '#ece4d3', '#e2d8c2', '#ded4c0', '#f2edde', '#1f1a12', '#4a4336', '#6e6658', [58, 48, 30], 'rgba(251, 248, 240, 0.94)'],
  ['nord', '#e5e9f0', '#f2f4f8', '#eceff4', '#e1e6ee', '#d8dee9', '#ccd4e0', '#eaeef4', '#1a1f28', '#3d4656', '#5c6678', [46, 52, 64], 'rgba(248, 250, 252, 0.94)'],
  ['catppuccin', '#e6e9ef', '#f5f6fa', '#eff1f5', '#e4e7ef', '#dce0e8', '#ccd0da', '#edeff5', '#2e3148', '#4a4e69', '#61667d', [76, 79, 105], 'rgba(247, 248, 251, 0.94)'],
  ['gruvbox', '#f2e5bc', '#fbf1c7', '#f5ecc0', '#ebdbb2', '#d5c4a1', '#c8b992', '#f5ebbd', '#282418', '#4a4238', '#6b6256', [60, 56, 54], 'rgba(252, 244, 205, 0.94)'],
  ['everforest', '#efebd4', '#fdf6e3', '#f5eed8', '#ece6cc', '#e0dcc2', '#d6d1b6', '#f4ecd3', '#3a454c', '#4c5a52', '#616b63', [92, 106, 114], 'rgba(253, 249, 235, 0.94)'],
  ['rosepine', '#f2e9e1', '#fffaf3', '#faf4ed', '#eee5dc', '#dfdad9', '#cecacd', '#f7f0e8', '#3a3656', '#524e6e', '#696581', [87, 82, 121], 'rgba(255, 251, 246, 0.94)'],
  ['solarized', '#eee8d5', '#fdf6e3', '#f5efdc', '#eee8d5', '#e4ddc8', '#d6cfc0', '#f5eed9', '#425358', '#48575d', '#5d696a', [88, 110, 117], 'rgba(253, 246, 227, 0.94)'],
  ['dracula', '#ebe8f4', '#f8f7fc', '#f1eff8', '#e8e5f2', '#ddd8ea', '#cdc7de', '#efedf6', '#2b2d3a', '#4a4d60', '#64677d', [68, 71, 90], 'rgba(248, 247, 252, 0.94)'],
  ['monokai', '#eceae0', '#faf9f2', '#f4f2e8', '#ebe8dc', '#e0dccb', '#d4d0bc', '#f2f0e4', '#272822', '#49483e', '#6c6856', [73, 72, 62], 'rgba(250, 249, 242, 0.94)'],
  ['onedark', '#e6e8ec', '#fafafa', '#f0f0f0', '#e5e5e6', '#d9dadd', '#c8c9cc', '#f0f0f1', '#383a42', '#4f525a', '#646771', [56, 58, 66], 'rgba(250, 250, 250, 0.94)'],
  ['tokyonight', '#e1e2e7', '#eef0f6', '#e7e9f0', '#dfe1ea', '#d0d3de', '#c0c4d0', '#e6e8f0', '#3760bf', '#4a5e8a', '#53628a', [55, 96, 191], 'rgba(238, 240, 246, 0.94)'],
  ['github', '#f6f8fa', '#ffffff', '#f6f8fa', '#eff2f5', '#e6eaef', '#d0d7de', '#f6f8fa', '#1f2328', '#424a53', '#656d76', [31, 35, 40], 'rgba(255, 255, 255, 0.94)'],
  ['flexoki', '#f2f0e5', '#fffcf0', '#f7f4e8', '#efece0', '#e6e4d9', '#dad8ce', '#f2f0e5', '#100f0f', '#595854', '#6c6a66', [16, 15, 15], 'rgba(255, 252, 240, 0.94)'],
  ['nightowl', '#e8eef5', '#fbfbfb', '#f0f4f8', '#e6edf4', '#d9e2ec', '#c5d0dc', '#f0f4f8', '#403f53', '#565675', '#686883', [64, 63, 83], 'rgba(251, 251, 251, 0.94)'],
  ['highcontrast', '#ffffff', '#ffffff', '#f3f3f3', '#ebebeb', '#e0e0e0', '#0f4a85', '#f3f3f3', '#292929', '#292929', '#5a5a5a', [41, 41, 41], 'rgba(255, 255, 255, 0.96)'],
];

function join(accents: AccentRow[], surfaces: SurfaceRow[]): Map<string, ThemePalette> {
  const bySurface = new Map(surfaces.map((s) => [s[0], s]));
  return new Map(
    accents.map(([id, label, accent, accent2, contrast, g1, g2, tint]) => {
      const [, b0, b1, b2, b3, b4, border, codeBg, text, textDim, textFaint, ink, modalSurface] = bySurface.get(id)!;
      return [
        id,
        { id, label, accent, accent2, contrast, gradient: [g1, g2], tint, bg: [b0, b1, b2, b3, b4], border, codeBg, text, textDim, textFaint, ink, modalSurface },
      ];
    }),
  );
}

const DARK = join(DARK_ACCENTS, DARK_SURFACES);
const LIGHT = join(LIGHT_ACCENTS, LIGHT_SURFACES);

export const DEFAULT_PALETTE = 'manuscript';

/// The palette of an accent id in a scheme; an unknown id gives `manuscript`.
export function themePalette(id: string, scheme: 'light' | 'dark'): ThemePalette {
  const table = scheme === 'light' ? LIGHT : DARK;
  return table.get(id) ?? table.get(DEFAULT_PALETTE)!;
}

