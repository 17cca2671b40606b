// Line icons of the share button and the viewer.
import { SmallSvg as Svg, type IconProps } from "../shell/layout/icons";

export const Monitor = ({ size }: IconProps) => (
  <Svg size={size}>
    <rect x="2" y="3" width="20" height="14" rx="2" />
    <path d="M8 21h8M12 17v4" />
  </Svg>
);
export const MonitorOff = ({ size }: IconProps) => (
  <Svg size={size}>
    <path d="M17 17H4a2 2 0 0 1-2-2V5c0-1.1.9-2 2-2M22 15V5a2 2 0 0 0-2-2H9M8 21h8M12 17v4M2 2l20 20" />
  </Svg>
);
export const Eye = ({ size }: IconProps) => (
  <Svg size={size}>
    <path d="M1 12s4-8 11-8 11 8 11 8-4 8-11 8-11-8-11-8z" />
    <circle cx="12" cy="12" r="3" />
  </Svg>
);
export const EyeOff = ({ size }: IconProps) => (
  <Svg size={size}>
    <path d="M17.9 17.9A10.1 10.1 0 0 1 12 20c-7 0-11-8-11-8a18.5 18.5 0 0 1 5.1-5.9M9.9 4.2A9.1 9.1 0 0 1 12 4c7 0 11 8 11 8a18.5 18.5 0 0 1-2.2 3.2M14.1 14.1a3 3 0 1 1-4.2-4.2M1 1l22 22" />
  </Svg>
);
export const Maximize = ({ size }: IconProps) => (
  <Svg size={size}>
    <path d="M8 3H5a2 2 0 0 0-2 2v3M21 8V5a2 2 0 0 0-2-2h-3M3 16v3a2 2 0 0 0 2 2h3M16 21h3a2 2 0 0 0 2-2v-3" />
  </Svg>
);
export const Minimize = ({ size }: IconProps) => (
  <Svg size={size}>
    <path d="M8 3v3a2 2 0 0 1-2 2H3M21 8h-3a2 2 0 0 1-2-2V3M3 16h3a2 2 0 0 1 2 2v3M16 21v-3a2 2 0 0 1 2-2h3" />
  </Svg>
);
